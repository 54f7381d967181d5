/*
 * Translates in both directions between a colour scheme and its background and foreground pair.
 * The look-ups read cColorScheme, a writable copy that starts from the built-in rows, so a changed
 * row affects later look-ups but not colours already handed out. A scheme's ordinal is its row
 * index, which ties the order of the rows to the order of the enumerators. GetNextColorScheme
 * needs no table and steps through the nested levels by scheme alone.
 */
#include "service/packs/cuicontrols/CUIColorScheme.h"

namespace CUIControls {

const std::array<TColorSchemeColor, ColorSchemeCount>& DefaultColorSchemes() {
    // Built at the first call, so the initialiser of cColorScheme finds the rows ready. Inserting
    // or moving a row shifts the colours of each scheme after it unless TColorScheme changes in
    // the same way.
    static const std::array<TColorSchemeColor, ColorSchemeCount> rows = {{
        {0x02DCC5B3, 0x00000000, 0x02FDF4F1, "Scheme/Custom"},
        {0x02C5BEBB, 0x00000000, 0x02F7F7F7, "Scheme/AreaTabUnselected"},
        {0x02DCC5B3, 0x00000000, 0x02FDF4F1, "Scheme/AreaTabSelected"},
        {0x02EADBCF, 0x00000000, 0x02FDF4F1, "Scheme/AreaPopup"},
        {0x02E0AD80, 0x00000000, 0x02FDF4F1, "Scheme/AreaActivatable"},
        {0x02F7F7F7, 0x02AF5000, 0x02EADBCF, "Scheme/AreaGlobal"},
        {0x02AF5000, 0x02F7F7F7, 0x02EADBCF, "Scheme/AreaTitleActive"},
        {0x02E0AD80, 0x00000000, 0x02DCC5B3, "Scheme/AreaTitleInactive"},
        {0x02AF5000, 0x02F7F7F7, 0x02EADBCF, "Scheme/AreaSelected"},
        {0x02FDF4F1, 0x00000000, 0x02F7F7F7, "Scheme/AreaTooltip"},
        {0x0299CC99, 0x00000000, 0x02CFE7CF, "Scheme/CondNormal"},
        {0x0233CCFF, 0x00000000, 0x02B7ECFF, "Scheme/CondWarn"},
        {0x026666FF, 0x00000000, 0x02B7B7FF, "Scheme/CondAlarm"},
        {0x028E8985, 0x02C5BEBB, 0x02F7F7F7, "Scheme/CondEmpty"},
        {0x02C5BEBB, 0x00000000, 0x02F7F7F7, "Scheme/CondInactiv"},
        {0x024A944A, 0x02C5BEBB, 0x02CFE7CF, "Scheme/CondAlt1"},
        {0x02CC66CC, 0x00000000, 0x02EEC8EE, "Scheme/CondAlt2"},
        {0x02CFE7CF, 0x00000000, 0x02E7F9EF, "Scheme/MiscGreenLight"},
        {0x024A944A, 0x00000000, 0x02CFE7CF, "Scheme/MiscGreenDark"},
        {0x02B7ECFF, 0x00000000, 0x02FFF7FF, "Scheme/MiscYellowLight"},
        {0x0200A2DE, 0x00000000, 0x02B7ECFF, "Scheme/MiscYellowDark"},
        {0x02B7B7FF, 0x00000000, 0x02E1E1FF, "Scheme/MiscRedLight"},
        {0x020000DE, 0x00000000, 0x02B7B7FF, "Scheme/MiscRedDark"},
        {0x00000000, 0x00FFFFFF, 0x02F7F7F7, "Scheme/Misc3D_Borders"},
        {0x00000000, 0x000000FF, 0x02F7F7F7, "Scheme/MiscFocusBorder"},
        {0x02E09F80, 0x00000000, 0x02F7F7F7, "Scheme/Level1"},
        {0x02DCC1B3, 0x00000000, 0x02F7F7F7, "Scheme/Level2"},
        {0x02E8E2DC, 0x00000000, 0x02F7F7F7, "Scheme/Level3"},
        {0x02DCCFC9, 0x00000000, 0x02F7F7F7, "Scheme/Level4"},
        {0x02BFBFBF, 0x00000000, 0x02F7F7F7, "Scheme/Global"},
        {0x02E7B582, 0x00000000, 0x02F7F7F7, "Scheme/Alarm"},
        {0x02E7B582, 0x00000000, 0x02F7F7F7, "Scheme/Help"},
    }};
    return rows;
}

// A full copy: overwriting rows here leaves the built-in rows available through
// DefaultColorSchemes.
std::array<TColorSchemeColor, ColorSchemeCount> cColorScheme = DefaultColorSchemes();

void SchemeToColors(TColorScheme scheme, TColor& background, TColor& foreground) {
    // The caller's own colours are the custom scheme, so both references stay untouched.
    if (scheme == csCustom) return;
    background = cColorScheme[scheme].BackgroundColor;
    foreground = cColorScheme[scheme].ForegroundColor;
}

void SchemeToColors(TColorScheme scheme, TColorSchemeColor& colors) {
    SchemeToColors(scheme, colors.BackgroundColor, colors.ForegroundColor);
}

TColorScheme ColorsToScheme(TColor background, TColor foreground) {
    auto wild = [](TColor c) { return c == UiKit::clNone || c == UiKit::clDefault; };
    // Row 0 is skipped and the lowest matching row wins. With the built-in rows, 0x02AF5000 on
    // 0x02F7F7F7 gives ordinal 6 although row 8 holds the same pair, so a scheme need not survive
    // a round trip through its colours.
    for (int s = 1; s < ColorSchemeCount; ++s) {
        const TColorSchemeColor& row = cColorScheme[s];
        if ((wild(background) && foreground == row.ForegroundColor) ||
            (wild(foreground) && background == row.BackgroundColor) ||
            (background == row.BackgroundColor && foreground == row.ForegroundColor))
            return static_cast<TColorScheme>(s);
    }
    return csCustom;
}

bool GetNextColorScheme(TColorScheme current, TColorScheme& next) {
    switch (current) {
    case csLevel_1: next = csLevel_2; return false;
    case csLevel_2: next = csLevel_3; return false;
    case csLevel_3: next = csLevel_4; return false;
    // The step from csLevel_3 to csLevel_4 still returns false; only a further call, which stays
    // on csLevel_4, returns true.
    case csLevel_4: next = csLevel_4; return true;
    case csGlobal: next = csLevel_1; return false;
    default: next = csGlobal; return false;
    }
}

std::string TTntCUIColorSchemeVersion::GetUnitVersion() {
    return VersionText("CUIColorScheme", "1.2", "Mar 27 2003 09:07:40");
}

} // namespace CUIControls
