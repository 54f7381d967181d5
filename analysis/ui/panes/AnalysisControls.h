#pragma once
// The controls of the control library that the analysis panes and dialogs name as their own: the drop-down list,
// the status bar and the multi-line edit.
// No Qt header is needed to use them.

#include "platform/ui/uikit/Controls.h"
#include "ui/viewkit/CUIControls.h"

namespace AnalysisPanes {

using ViewKit::TCUIComboBox;
using ViewKit::TCUIMemo;
using ViewKit::TCUIStatusBar;

// The colour schemes of the panels.
inline constexpr const char* csAreaTabSelected = "csAreaTabSelected";

} // namespace AnalysisPanes
