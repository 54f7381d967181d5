#pragma once
// The multi-button lives in the control library; the analysis panes know it by their own namespace.

#include "ui/viewkit/uCUIMultiButton.h"

namespace AnalysisPanes {
using ViewKit::TMultiButtonItem;
using ViewKit::TZtCUIMultiButton;
} // namespace AnalysisPanes
