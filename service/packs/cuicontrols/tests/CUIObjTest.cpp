// Colour schemes, colours and their names, the CUI object.
#include "service/packs/cuicontrols/CUIGraphicDef.h"
#include "service/packs/cuicontrols/CUIObj.h"

#include "platform/ui/uikit/Controls.h"

#include <QColor>
#include <gtest/gtest.h>

#include <vector>

using namespace CUIControls;
using namespace UiKit;

namespace {

// A parent whose published Color is what AutoColorScheme matches.
class TColoredPanel : public TWinControl {
    TN_CLASS(TColoredPanel, TWinControl)
public:
    using TWinControl::TWinControl;
    // The table is a function-local static, built once on the first call. It reaches the Color
    // field through member pointers for both reading and writing, so a lookup of the property by
    // name sees whatever a test last assigned.
    static const Rtl::TPropertyTable& PublishedProperties() {
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<TColoredPanel>().Property("Color", ColorTypeInfo(), &TColoredPanel::Color,
                                                                 &TColoredPanel::Color).Build();
        return table;
    }
    // A plain field: assigning it runs no setter and tells no child, which is why the tests call
    // AdjustColor after changing it.
    TColor Color = clBtnFace;
};

// A control that publishes OnSecurityLoad.
class TSecuredControl : public TControl, public TSecurityLoadHolder {
    TN_CLASS(TSecuredControl, TControl)
public:
    using TControl::TControl;
    static const Rtl::TPropertyTable& PublishedProperties() {
        // Declared gets just a name and a method type, no accessors. The event itself is the
        // OnSecurityLoad member that tests assign on the control; the table entry announces that
        // the control has it.
        static const Rtl::TPropertyTable table =
            Rtl::TPropertyTableBuilder<TSecuredControl>()
                .Declared("OnSecurityLoad", Rtl::NamedTypeInfo(Rtl::tkMethod, "TSecurityLoadEvent"))
                .Build();
        return table;
    }
};

// Records what OnUpdateCtrl reports: how often it fired and the colours of the latest call. Tests
// set Count back to 0 between steps, so that an expectation counts the events of one step and not
// those of its preparation.
struct TUpdates {
    int Count = 0;
    TColor Background = 0, Foreground = 0;
    // Replaces the handler that cui had. The lambda captures this, so the recorder must stay at
    // its address for as long as cui may fire the event. Note the parameter order: the foreground
    // comes before the background.
    void Wire(TTntCUI& cui) {
        cui.OnUpdateCtrl = [this](Rtl::TObject*, bool repainting, TColor fg, TColor bg) {
            EXPECT_TRUE(repainting);
            ++Count;
            Foreground = fg;
            Background = bg;
        };
    }
};

class CUISchemeTest : public ::testing::Test {
protected:
    // cColorScheme is a global table and some tests overwrite rows of it, csCondWarn for one.
    // Without the reset a changed row would carry over into the next test in the same process.
    void TearDown() override { cColorScheme = DefaultColorSchemes(); }
};

} // namespace

TEST_F(CUISchemeTest, TableRowsAndNames) {
    // Fatal on purpose: the rows and the name loop below depend on this count, so with another
    // size their results would mean nothing.
    ASSERT_EQ(ColorSchemeCount, 32);
    // Colours are written palette byte, blue, green, red: 0x02DCC5B3 has red B3, green C5 and blue
    // DC.
    EXPECT_EQ(cColorScheme[csCustom].BackgroundColor, 0x02DCC5B3);
    EXPECT_EQ(cColorScheme[csAreaGlobal].ForegroundColor, 0x02AF5000);
    EXPECT_EQ(cColorScheme[csMiscYellowDark].BackgroundColor, 0x0200A2DE);
    EXPECT_EQ(cColorScheme[csMiscFocusBorder].ForegroundColor, 0x000000FF);
    EXPECT_EQ(cColorScheme[csHelp].ActivatedBackgroundColor, 0x02F7F7F7);
    // The setting name cannot be derived from the enumerator by one rule: csLevel_3 loses its
    // underscore here, while csMisc3D_Borders keeps its own in the next line.
    EXPECT_EQ(cColorScheme[csLevel_3].SettingName, "Scheme/Level3");
    EXPECT_EQ(cColorScheme[csMisc3D_Borders].SettingName, "Scheme/Misc3D_Borders");
    // The scheme names are words of the UI file: both ways, every one.
    const Rtl::PTypeInfo info = Rtl::TypeInfo<TColorScheme>();
    const struct {
        TColorScheme Scheme;
        const char* Name;
    } names[] = {{csCustom, "csCustom"}, {csAreaActivatable, "csAreaActivatable"}, {csCondInactiv, "csCondInactiv"},
                 {csMisc3D_Borders, "csMisc3D_Borders"}, {csLevel_4, "csLevel_4"}, {csHelp, "csHelp"}};
    for (const auto& n : names) {
        EXPECT_EQ(Rtl::GetEnumName(info, n.Scheme), n.Name);
        EXPECT_EQ(Rtl::GetEnumValue(info, n.Name), n.Scheme);
    }
    // Pins the ordinal as well as the name, because schemes are also set by number, as SetProperty
    // does with "12" further down.
    EXPECT_EQ(Rtl::GetEnumValue(info, "csAreaActivatable"), 4);
    // The round trip covers all 32 ordinals. Two schemes sharing a name would fail here, since
    // looking up that name can give back just one of them.
    for (int s = 0; s < ColorSchemeCount; ++s)
        EXPECT_EQ(Rtl::GetEnumValue(info, Rtl::GetEnumName(info, s)), s);
    EXPECT_EQ(Rtl::GetEnumValue(info, "csNoSuch"), -1);
}

// Looks schemes up by colour pair. clNone or clDefault on one side matches any colour there, and
// of several matching rows the one with the lowest ordinal wins. For example, 0x02E0AD80 with
// clNone fits both csAreaActivatable and csAreaTitleInactive and gives the former. A pair that
// fits no row gives csCustom.
TEST_F(CUISchemeTest, ColorsToSchemeWildcardsAndLowestOrdinal) {
    const struct {
        TColor Bg, Fg;
        TColorScheme Expected;
    } cases[] = {
        {0x02E7B582, 0, csAlarm},                    // csHelp has the same colours
        {0x02E0AD80, clNone, csAreaActivatable},     // before csAreaTitleInactive
        {0x02AF5000, 0x02F7F7F7, csAreaTitleActive}, // before csAreaSelected
        {0x02DCC5B3, clDefault, csAreaTabSelected},  // csCustom never matches
        {clNone, 0x02AF5000, csAreaGlobal},
        {clDefault, 0x02C5BEBB, csCondEmpty},
        {0x0299CC99, 0, csCondNormal},
        {0x0299CC99, 0x00123456, csCustom},
        {0x00123456, 0x00654321, csCustom},
    };
    // The colours are printed in hex so that a failure names the pair in the notation of the table
    // above.
    for (const auto& c : cases) EXPECT_EQ(ColorsToScheme(c.Bg, c.Fg), c.Expected) << std::hex << c.Bg << " " << c.Fg;
    // Rows of the table, not constants: a recoloured scheme is found by its new colours.
    cColorScheme[csCondWarn].BackgroundColor = 0x00010203;
    EXPECT_EQ(ColorsToScheme(0x00010203, clNone), csCondWarn);
}

TEST_F(CUISchemeTest, SchemeToColorsAndLevelSteps) {
    // 1 and 2 are markers: csCustom has no colours to hand out, so the call must leave both
    // arguments as they were.
    TColor bg = 1, fg = 2;
    SchemeToColors(csCustom, bg, fg);
    EXPECT_EQ(bg, 1);
    EXPECT_EQ(fg, 2);
    SchemeToColors(csCondAlarm, bg, fg);
    EXPECT_EQ(bg, 0x026666FF);
    EXPECT_EQ(fg, 0);
    TColorSchemeColor row;
    SchemeToColors(csAreaTitleActive, row);
    EXPECT_EQ(row.BackgroundColor, 0x02AF5000);
    EXPECT_EQ(row.ForegroundColor, 0x02F7F7F7);

    // Going one level deeper ends at csLevel_4, which returns itself and true. A scheme outside
    // the chain, such as csAreaPopup or csCustom, starts it at csGlobal.
    const struct {
        TColorScheme From, To;
        bool Deepest;
    } steps[] = {{csGlobal, csLevel_1, false}, {csLevel_1, csLevel_2, false}, {csLevel_2, csLevel_3, false},
                 {csLevel_3, csLevel_4, false}, {csLevel_4, csLevel_4, true}, {csAreaPopup, csGlobal, false},
                 {csCustom, csGlobal, false}};
    for (const auto& s : steps) {
        // Preset to a value that no row expects, so a call that forgot to write its result would
        // be noticed.
        TColorScheme next = csCustom;
        EXPECT_EQ(GetNextColorScheme(s.From, next), s.Deepest);
        EXPECT_EQ(next, s.To);
    }
}

TEST_F(CUISchemeTest, ColorNamesAndConversion) {
    const struct {
        TColor Color;
        const char* Name;
    } names[] = {{clBlack, "clBlack"}, {clRed, "clRed"}, {clGray, "clGray"}, {clWhite, "clWhite"},
                 {clNone, "clNone"}, {clDefault, "clDefault"}, {clBtnFace, "clBtnFace"}, {clWindowText, "clWindowText"}};
    for (const auto& n : names) {
        EXPECT_EQ(ColorToString(n.Color), n.Name);
        EXPECT_EQ(StringToColor(n.Name), n.Color);
    }
    // Colour names are read without regard to case.
    EXPECT_EQ(StringToColor("CLRED"), clRed);
    // A colour without a name is written as $ and eight hex digits, palette byte included, and
    // that text reads back to the same value.
    EXPECT_EQ(ColorToString(0x02DCC5B3), "$02DCC5B3");
    EXPECT_EQ(StringToColor("$02DCC5B3"), 0x02DCC5B3);
    // Plain digits are decimal: 255 is 0x000000FF, which is red because red sits in the lowest
    // byte.
    EXPECT_EQ(StringToColor("255"), clRed);
    // Unknown text throws here, whereas TTntCUI::SetProperty answers the same word by returning
    // false.
    EXPECT_THROW(StringToColor("reddish"), Rtl::EConvertError);
    // Red in the lowest byte; the palette byte does not change the colour.
    EXPECT_EQ(ToQColor(0x02DCC5B3), QColor(0xB3, 0xC5, 0xDC));
    EXPECT_EQ(ToQColor(0x00DCC5B3), QColor(0xB3, 0xC5, 0xDC));
    // clNone becomes a fully transparent colour, so painting with it in the normal mode leaves the
    // background as it is.
    EXPECT_EQ(ToQColor(clNone).alpha(), 0);
    EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0);
}

TEST_F(CUISchemeTest, DrawDefsAndVersions) {
    TDrawDef def;
    EXPECT_EQ(def.Enabled()->BorderType(), btNone);
    EXPECT_EQ(def.Selected()->Pen()->Color(), clBlack);
    EXPECT_EQ(def.Disabled()->Brush()->Color(), clWhite);
    TDrawDef other;
    other.Focused()->SetBorderType(btSunken);
    other.Focused()->Brush()->SetColor(clRed);
    // Assign copies the values of the nested state objects. The brushes compared below stay
    // separate objects, so a later change to the brush of one definition does not reach the other.
    def.Assign(&other);
    EXPECT_EQ(def.Focused()->BorderType(), btSunken);
    EXPECT_EQ(def.Focused()->Brush()->Color(), clRed);
    EXPECT_NE(def.Focused()->Brush(), other.Focused()->Brush());
    EXPECT_EQ(TGraphicDef::GetControlVersion(),
              "$Workfile:   CUIGraphicDef  $ - $Revision:   1.3  $ - $Modtime:   Mar 27 2003 10:09:28  $");
    EXPECT_EQ(TTntCUI::GetControlVersion(),
              "$Workfile:   CUIObj  $ - $Revision:   1.8  $ - $Modtime:   Mar 17 2003 14:25:32  $");
    EXPECT_EQ(TTntCUIGlobalConstantsVersion::GetUnitVersion(),
              "$Workfile:   CUIGlobalConstants  $ - $Revision:   1.4  $ - $Modtime:   Mar 27 2003 09:41:06  $");
    EXPECT_EQ(TTntCUIColorSchemeVersion::GetUnitVersion(),
              "$Workfile:   CUIColorScheme  $ - $Revision:   1.2  $ - $Modtime:   Mar 27 2003 09:07:40  $");
}

TEST_F(CUISchemeTest, CUIObjectAtCreationAndColourSetters) {
    TTntCUI cui;
    EXPECT_FALSE(cui.AutoColorScheme());
    // -1 marks a colour that has not been set yet; the scheme is csCustom until a setter finds or
    // sets another.
    EXPECT_EQ(cui.ColorBackground(), -1);
    EXPECT_EQ(cui.ColorForeground(), -1);
    EXPECT_EQ(cui.ColorScheme(), csCustom);
    EXPECT_EQ(cui.FontScheme(), fsFixed);
    EXPECT_FALSE(cui.SecurityEnabled());
    EXPECT_EQ(cui.SecurityData()->Level(seJQN), alFull);

    TUpdates up;
    up.Wire(cui);
    // Needed before the background step: 0x0299CC99 with foreground 0 is found as csCondNormal,
    // while another foreground, such as 0x00123456, would give csCustom.
    cui.SetColorForeground(0);
    EXPECT_EQ(cui.Font()->Color(), 0);
    up.Count = 0;
    // The background change switches the scheme: the scheme's own event, then the setter's.
    cui.SetColorBackground(0x0299CC99);
    EXPECT_EQ(cui.ColorScheme(), csCondNormal);
    EXPECT_EQ(up.Count, 2);
    EXPECT_EQ(up.Background, 0x0299CC99);
    up.Count = 0;
    cui.SetColorBackground(0x0299CC99); // unchanged: one event
    EXPECT_EQ(up.Count, 1);
    up.Count = 0;
    // Setting the scheme that is already current still fires, so the two calls give one event
    // each.
    cui.SetColorScheme(csCondAlarm);
    cui.SetColorScheme(csCondAlarm);
    EXPECT_EQ(up.Count, 2);
    EXPECT_EQ(cui.ColorBackground(), 0x026666FF);
    // csCustom keeps the colours.
    cui.SetColorScheme(csCustom);
    EXPECT_EQ(cui.ColorBackground(), 0x026666FF);
    // Setting the foreground: the font follows, the scheme is looked up again.
    up.Count = 0;
    // The pair 0x026666FF and 0x02F7F7F7 belongs to no scheme, so csCustom stays. There are two
    // events all the same: what counts is that the colour changed, not that the scheme did.
    cui.SetColorForeground(0x02F7F7F7);
    EXPECT_EQ(cui.Font()->Color(), 0x02F7F7F7);
    EXPECT_EQ(cui.ColorScheme(), csCustom);
    EXPECT_EQ(up.Count, 2);
    // A scheme change leaves the font's colour.
    cui.SetColorScheme(csAreaTitleActive);
    EXPECT_EQ(cui.ColorForeground(), 0x02F7F7F7);
    // csAreaTitleActive has the very foreground the font already had, so it could not show whether
    // the font follows. csCondWarn, with foreground 0, tells the two apart.
    cui.SetColorScheme(csCondWarn);
    EXPECT_EQ(cui.ColorForeground(), 0);
    EXPECT_EQ(cui.Font()->Color(), 0x02F7F7F7);
    // Reload takes a changed table row.
    cColorScheme[csCondWarn].BackgroundColor = 0x00112233;
    up.Count = 0;
    // Reload applies the row of the current scheme again and fires one event.
    cui.Reload();
    EXPECT_EQ(cui.ColorBackground(), 0x00112233);
    EXPECT_EQ(up.Count, 1);
}

TEST_F(CUISchemeTest, FontSchemeCustomFontAndAssign) {
    TTntCUI cui;
    int fontEvents = 0;
    cui.OnFontSchemeChanged = [&](Rtl::TObject* sender) {
        EXPECT_EQ(sender, &cui);
        ++fontEvents;
    };
    cui.SetFontScheme(fsProportional);
    // The same value a second time still counts as a change event, hence the 2 below.
    cui.SetFontScheme(fsProportional);
    EXPECT_EQ(fontEvents, 2);
    TUpdates up;
    up.Wire(cui);
    TFont font;
    font.SetName("Arial");
    font.SetColor(clRed);
    // The font is copied into the object's own TFont, so the local one stays the caller's. Its
    // colour becomes the foreground, but unlike SetColorForeground this fires no OnUpdateCtrl.
    cui.SetCustomFont(&font);
    EXPECT_EQ(cui.Font()->Name(), "Arial");
    EXPECT_EQ(cui.ColorForeground(), clRed);
    EXPECT_EQ(cui.ColorScheme(), csCustom);
    EXPECT_EQ(up.Count, 0);
    EXPECT_NE(cui.Font(), &font);

    TTntCUI source;
    source.SetColorScheme(csAreaPopup);
    source.SetSecurityID("Run.Start");
    source.SetSecurityEnabled(true);
    source.SecurityData()->SetLevel(seLevel2, alDisabled);
    source.SetFontScheme(fsCustom);
    // Copies scheme with colours, security settings and font scheme. The source has no
    // OnUpdateCtrl handler, so copying events would have cleared the one wired above.
    cui.Assign(&source);
    EXPECT_EQ(cui.ColorScheme(), csAreaPopup);
    EXPECT_EQ(cui.ColorBackground(), 0x02EADBCF);
    EXPECT_EQ(cui.SecurityID(), "Run.Start");
    EXPECT_TRUE(cui.SecurityEnabled());
    EXPECT_EQ(cui.SecurityData()->Level(seLevel2), alDisabled);
    EXPECT_EQ(cui.FontScheme(), fsCustom);
    EXPECT_TRUE(cui.OnUpdateCtrl); // events are not copied
    // The levels are copied into the target's own TSecurityData; sharing it would let a later
    // SetLevel on one object change the other.
    EXPECT_NE(cui.SecurityData(), source.SecurityData());
}

// The colour is found by going from the object's owner to the owner's parent and that parent's
// published Color, which is then looked up among the scheme backgrounds.
TEST_F(CUISchemeTest, AutoColorSchemeFollowsParent) {
    TColoredPanel parent;
    TControl child;
    child.SetParent(&parent);
    TTntCUI cui(&child);
    parent.Color = 0x02FDF4F1; // csAreaTooltip's background
    // Switching the option on matches at once, without AdjustColor, so the parent and its colour
    // have to be in place before this line.
    cui.SetAutoColorScheme(true);
    EXPECT_EQ(cui.ColorScheme(), csAreaTooltip);
    parent.Color = 0x00123456; // no scheme: the current one stays
    cui.AdjustColor();
    EXPECT_EQ(cui.ColorScheme(), csAreaTooltip);
    cui.SetAutoColorScheme(false);
    // A background that does belong to a scheme, csCondNormal, so the unchanged result proves that
    // AdjustColor does nothing while the option is off.
    parent.Color = 0x0299CC99;
    cui.AdjustColor();
    EXPECT_EQ(cui.ColorScheme(), csAreaTooltip);
    // Without an owner there is no parent to ask; switching the option on must then be harmless
    // and leave csCustom.
    TTntCUI orphan(nullptr);
    orphan.SetAutoColorScheme(true);
    EXPECT_EQ(orphan.ColorScheme(), csCustom);
}

// ChangeSecurity takes the user level, reads the access level stored for it and reports that as
// three events, then passes the security ID and user level to the owner's OnSecurityLoad.
TEST_F(CUISchemeTest, ChangeSecurityPerUserLevel) {
    TSecuredControl owner;
    TTntCUI cui(&owner);
    // The handlers append E, V or H with 1 or 0, so the joined text checks the order of the events
    // as well as their values.
    std::vector<std::string> seen;
    cui.OnEnabledChanged = [&](Rtl::TObject* s, bool v) { seen.push_back(std::string("E") + (v ? "1" : "0")); };
    cui.OnVisibleChanged = [&](Rtl::TObject* s, bool v) { seen.push_back(std::string("V") + (v ? "1" : "0")); };
    cui.OnHideDataChanged = [&](Rtl::TObject* s, bool v) { seen.push_back(std::string("H") + (v ? "1" : "0")); };
    std::string loadedId;
    // -1 is no user level; it stays as long as the owner's event has not been called.
    int loadedLevel = -1;
    owner.OnSecurityLoad = [&](Rtl::TObject* sender, const std::string& id, TUserLevels level) {
        EXPECT_EQ(sender, &owner);
        loadedId = id;
        loadedLevel = level;
    };
    cui.SetSecurityID("Service.Door");
    cui.SecurityData()->SetLevel(seLevel3, alInvisible);
    cui.ChangeSecurity(seLevel3);
    EXPECT_TRUE(seen.empty()); // security off
    EXPECT_EQ(loadedLevel, -1);
    cui.SetSecurityEnabled(true);
    // All three events go out for each level, even for a state that did not change. The
    // restrictions do not add up: alInvisible gives E1V0H0, so the control is hidden but still
    // reported as enabled.
    const struct {
        TAccessLevels Level;
        const char* Events;
    } table[] = {{alFull, "E1V1H0"}, {alHideData, "E1V1H1"}, {alDisabled, "E0V1H0"}, {alInvisible, "E1V0H0"}};
    for (const auto& row : table) {
        seen.clear();
        cui.SecurityData()->SetLevel(seLevel3, row.Level);
        cui.SecurityData()->SetLevel(seLevel4, alInvisible); // another level's value is not used
        cui.ChangeSecurity(seLevel3);
        std::string joined;
        for (const auto& s : seen) joined += s;
        EXPECT_EQ(joined, row.Events);
    }
    EXPECT_EQ(loadedId, "Service.Door");
    // The owner receives the user level that was passed in, not the access level found for it.
    EXPECT_EQ(loadedLevel, seLevel3);
    // An owner that publishes no OnSecurityLoad: the events still go, the call is skipped.
    TControl plain;
    TTntCUI plainCui(&plain);
    plainCui.SetSecurityEnabled(true);
    plainCui.SecurityData()->SetLevel(seService, alDisabled);
    // Starts as true so that the false checked below can only come from the event.
    bool enabled = true;
    plainCui.OnEnabledChanged = [&](Rtl::TObject*, bool v) { enabled = v; };
    EXPECT_NO_THROW(plainCui.ChangeSecurity(seService));
    EXPECT_FALSE(enabled);
}

TEST_F(CUISchemeTest, SetPropertyAndIsNumeric) {
    // Empty text counts as numeric and a sign does not, so a true result is no promise that the
    // text can be converted.
    EXPECT_TRUE(TTntCUI::IsNumeric(""));
    EXPECT_TRUE(TTntCUI::IsNumeric("0123"));
    EXPECT_FALSE(TTntCUI::IsNumeric("12a"));
    EXPECT_FALSE(TTntCUI::IsNumeric("-1"));
    EXPECT_TRUE(TTntCUI::SelfTestSucceed("a", "b"));

    TTntCUI cui;
    // The text is converted by the type of the published property: TRUE or FALSE for a boolean, an
    // ordinal for an enumeration, a name for a colour, and a string as it stands.
    EXPECT_TRUE(TTntCUI::SetProperty(&cui, "SecurityEnabled", "TRUE"));
    EXPECT_TRUE(cui.SecurityEnabled());
    EXPECT_TRUE(TTntCUI::SetProperty(&cui, "SecurityEnabled", "FALSE"));
    EXPECT_FALSE(cui.SecurityEnabled());
    EXPECT_TRUE(TTntCUI::SetProperty(&cui, "ColorScheme", "12"));
    EXPECT_EQ(cui.ColorScheme(), csCondAlarm);
    // Goes through the scheme lookup too: clRed with the foreground 0 left by csCondAlarm fits no
    // scheme, so the scheme becomes csCustom. That is the value the refused "99" further down must
    // leave alone.
    EXPECT_TRUE(TTntCUI::SetProperty(&cui, "ColorBackground", "clRed"));
    EXPECT_EQ(cui.ColorBackground(), clRed);
    EXPECT_TRUE(TTntCUI::SetProperty(&cui, "SecurityID", "Any text"));
    EXPECT_EQ(cui.SecurityID(), "Any text");
    // Refusals leave the property as it was.
    EXPECT_FALSE(TTntCUI::SetProperty(&cui, "ColorBackground", "reddish"));
    EXPECT_EQ(cui.ColorBackground(), clRed);
    EXPECT_FALSE(TTntCUI::SetProperty(&cui, "ColorBackground", ""));
    EXPECT_FALSE(TTntCUI::SetProperty(&cui, "ColorScheme", "99")); // outside the enumeration
    EXPECT_EQ(cui.ColorScheme(), csCustom);
    EXPECT_FALSE(TTntCUI::SetProperty(&cui, "NoSuchProperty", "1"));
    // Font is published, but its value is an object, which a text cannot replace.
    EXPECT_FALSE(TTntCUI::SetProperty(&cui, "Font", "1")); // a class property
    EXPECT_FALSE(TTntCUI::SetProperty(nullptr, "Visible", "1"));
}

TEST_F(CUISchemeTest, PublishedPropertiesInStoredOrder) {
    const Rtl::TPropertyTable* table = Rtl::GetPropertyTable(TTntCUI::StaticClass());
    ASSERT_TRUE(table);
    // Names are compared by index, so a property inserted in the middle shifts the later ones and
    // fails the test, while one added at the end passes unnoticed. The order is not alphabetical:
    // SecurityID precedes SecurityEnabled.
    const char* order[] = {"AutoColorScheme", "ColorBackground", "ColorForeground", "ColorScheme", "Font",
                           "FontScheme", "SecurityData", "SecurityID", "SecurityEnabled"};
    for (std::size_t i = 0; i < std::size(order); ++i) EXPECT_EQ(table->Item(static_cast<int>(i)).Name, order[i]);
    EXPECT_EQ(table->Find("ColorBackground")->PropType->Name, "TColor");
    const Rtl::TPropertyTable* levels = Rtl::GetPropertyTable(TSecurityData::StaticClass());
    // One entry per user level, with the index one below the level number: Level3 sits at 2.
    // Service and JQN close the table.
    ASSERT_EQ(levels->Count(), 10);
    EXPECT_EQ(levels->Item(2).Name, "Level3");
    EXPECT_EQ(levels->Item(8).Name, "Service");
    EXPECT_EQ(levels->Item(9).Name, "JQN");
    EXPECT_TRUE(levels->Item(9).HasDefault);
    TSecurityData data;
    // Writes by property name and enumeration name, then reads through Level(): both ways must
    // reach the same stored value, and the neighbouring level must keep alFull.
    Rtl::SetEnumProp(&data, levels->Find("Level3"), "alHideData");
    EXPECT_EQ(data.Level(seLevel3), alHideData);
    EXPECT_EQ(data.Level(seLevel2), alFull);
}
