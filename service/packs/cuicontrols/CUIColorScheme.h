#pragma once
// The process's table of named colour schemes and the look-ups between schemes and colour pairs.

#include "service/packs/cuicontrols/CUIGlobalConstants.h"

#include <array>

namespace CUIControls {

struct TColorSchemeColor {
    TColor BackgroundColor = 0;
    TColor ForegroundColor = 0;
    TColor ActivatedBackgroundColor = 0;
    std::string SettingName;
};

// One writable table shared by every control of the process; the scheme file overwrites its rows.
extern std::array<TColorSchemeColor, ColorSchemeCount> cColorScheme;
// The built-in rows, as the table starts.
const std::array<TColorSchemeColor, ColorSchemeCount>& DefaultColorSchemes();

// csCustom leaves both colours; any other scheme gives its row's colours.
void SchemeToColors(TColorScheme scheme, TColor& background, TColor& foreground);
void SchemeToColors(TColorScheme scheme, TColorSchemeColor& colors);
// The first scheme from ordinal 1 on whose colours match (clNone and clDefault match any colour); csCustom when
// none does.
TColorScheme ColorsToScheme(TColor background, TColor foreground);
// One level deeper (csGlobal, csLevel_1 ... csLevel_4); true when csLevel_4 was already reached. Other schemes
// step to csGlobal.
bool GetNextColorScheme(TColorScheme current, TColorScheme& next);

class TTntCUIColorSchemeVersion {
public:
    static std::string GetUnitVersion();
};

} // namespace CUIControls
