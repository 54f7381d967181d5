#pragma once
// The package's message box: an information box with OK, shown through the form host (a display shows it
// modally; a program without one logs it).

#include <string>

namespace ViewKit {

// Shows the text; the flag asks for the information box (callers pass true; false shows it as a warning).
void CUIShowMessage(const std::string& text, bool information = true);

} // namespace ViewKit
