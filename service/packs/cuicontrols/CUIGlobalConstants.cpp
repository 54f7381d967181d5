/*
 * Puts a unit's file name, revision and time between fixed keyword fields, and supplies the values
 * for this unit.
 */
#include "service/packs/cuicontrols/CUIGlobalConstants.h"

namespace CUIControls {

std::string VersionText(std::string_view sourceFile, std::string_view revision, std::string_view modTime) {
    std::string s = "$Workfile:   ";
    s.append(sourceFile).append("  $ - $Revision:   ").append(revision).append("  $ - $Modtime:   ");
    s.append(modTime).append("  $");
    return s;
}

std::string TTntCUIGlobalConstantsVersion::GetUnitVersion() {
    return VersionText("CUIGlobalConstants", "1.4", "Mar 27 2003 09:41:06");
}

} // namespace CUIControls
