/*
 * Gives the styled controls a common vocabulary of enumerations and sets, each followed by a
 * type-info line that carries its name as text. The names in an enumeration's type info stand in
 * the order of its enumerators, so the two lists have to be changed together. The enumerators are
 * unscoped and land directly in CUIControls; a new one must not clash with any other there, such
 * as the combo box's csDropDown, which shares the prefix of the colour schemes.
 */
#pragma once
// The enumerations and sets every styled control shares, the named colour schemes, and the version texts of the
// pack's units.

#include "platform/rtl/TypInfo.h"
#include "platform/ui/uikit/Graphics.h"

#include <string>
#include <string_view>

namespace CUIControls {

using UiKit::TColor;

// btNone is 0 and is the border a new TGraphicDef starts with.
enum TBorderType { btNone, btFrame, btSunken, btRaised, btTab, btPage, btGroupBox };
TN_ENUM_TYPEINFO(TBorderType, "TBorderType",
                 {"btNone", "btFrame", "btSunken", "btRaised", "btTab", "btPage", "btGroupBox"})
enum TBorderSide { bsLeft, bsRight, bsTop, bsBottom };
TN_ENUM_TYPEINFO(TBorderSide, "TBorderSide", {"bsLeft", "bsRight", "bsTop", "bsBottom"})
using TBorderSides = Rtl::TSet<TBorderSide>;
// The set has type info under its own name, apart from that of its elements.
TN_SET_TYPEINFO(TBorderSides, "TBorderSides")
enum TAvControlStateItem { tav_enabled, tav_disabled, tav_selected, tav_focused };
TN_ENUM_TYPEINFO(TAvControlStateItem, "TAvControlStateItem",
                 {"tav_enabled", "tav_disabled", "tav_selected", "tav_focused"})
using TAvControlState = Rtl::TSet<TAvControlStateItem>;
TN_SET_TYPEINFO(TAvControlState, "TAvControlState")
enum TDisableState { dsProperty, dsSecurity, dsModal };
TN_ENUM_TYPEINFO(TDisableState, "TDisableState", {"dsProperty", "dsSecurity", "dsModal"})
using TDisableStates = Rtl::TSet<TDisableState>;
// As a set, several reasons can hold at once: taking dsModal out of dsProperty and dsModal still
// leaves dsProperty.
TN_SET_TYPEINFO(TDisableStates, "TDisableStates")
enum TInvisibleState { isProperty, isSecurity };
TN_ENUM_TYPEINFO(TInvisibleState, "TInvisibleState", {"isProperty", "isSecurity"})
using TInvisibleStates = Rtl::TSet<TInvisibleState>;
TN_SET_TYPEINFO(TInvisibleStates, "TInvisibleStates")
enum TFontScheme { fsFixed, fsProportional, fsCustom };
TN_ENUM_TYPEINFO(TFontScheme, "TFontScheme", {"fsFixed", "fsProportional", "fsCustom"})
enum TAccessLevels { alFull, alHideData, alDisabled, alInvisible };
// Unlike the states above it has no set type; a variable holds exactly one level.
TN_ENUM_TYPEINFO(TAccessLevels, "TAccessLevels", {"alFull", "alHideData", "alDisabled", "alInvisible"})
enum TUserLevels { seLevel1, seLevel2, seLevel3, seLevel4, seLevel5, seLevel6, seLevel7, seLevel8, seService, seJQN };
TN_ENUM_TYPEINFO(TUserLevels, "TUserLevels",
                 {"seLevel1", "seLevel2", "seLevel3", "seLevel4", "seLevel5", "seLevel6", "seLevel7", "seLevel8",
                  "seService", "seJQN"})

// The named colour schemes; the names are also the words of the service software's UI file.
enum TColorScheme {
    // Values run from csCustom at 0 without gaps. The label and the edit start with
    // csAreaTabSelected.
    csCustom, csAreaTabUnselected, csAreaTabSelected, csAreaPopup, csAreaActivatable, csAreaGlobal,
    csAreaTitleActive, csAreaTitleInactive, csAreaSelected, csAreaTooltip, csCondNormal, csCondWarn, csCondAlarm,
    csCondEmpty, csCondInactiv, csCondAlt1, csCondAlt2, csMiscGreenLight, csMiscGreenDark, csMiscYellowLight,
    csMiscYellowDark, csMiscRedLight, csMiscRedDark, csMisc3D_Borders, csMiscFocusBorder, csLevel_1, csLevel_2,
    csLevel_3, csLevel_4, csGlobal, csAlarm, csHelp
};
// Relies on csHelp staying last: 31 + 1 gives 32. A scheme added behind it would not be counted.
inline constexpr int ColorSchemeCount = csHelp + 1;
TN_ENUM_TYPEINFO(TColorScheme, "TColorScheme",
                 {"csCustom", "csAreaTabUnselected", "csAreaTabSelected", "csAreaPopup", "csAreaActivatable",
                  "csAreaGlobal", "csAreaTitleActive", "csAreaTitleInactive", "csAreaSelected", "csAreaTooltip",
                  "csCondNormal", "csCondWarn", "csCondAlarm", "csCondEmpty", "csCondInactiv", "csCondAlt1",
                  "csCondAlt2", "csMiscGreenLight", "csMiscGreenDark", "csMiscYellowLight", "csMiscYellowDark",
                  "csMiscRedLight", "csMiscRedDark", "csMisc3D_Borders", "csMiscFocusBorder", "csLevel_1",
                  "csLevel_2", "csLevel_3", "csLevel_4", "csGlobal", "csAlarm", "csHelp"})

// "$Workfile:   <file>  $ - $Revision:   <revision>  $ - $Modtime:   <time>  $"
std::string VersionText(std::string_view sourceFile, std::string_view revision, std::string_view modTime);

class TTntCUIGlobalConstantsVersion {
public:
    // Needs no instance, as the class holds no state.
    static std::string GetUnitVersion();
};

} // namespace CUIControls
