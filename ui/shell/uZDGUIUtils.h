#pragma once
// GUI utilities the panes of many packages share: label handlers for chart axes that hold decimal logarithms,
// so that only powers of ten are labelled and labels fall on 1, 2, ... 9 times each power of ten.

#include <string>

namespace UiKit {
class TControl;
class TWinControl;
} // namespace UiKit

namespace ChartKit {
class TChartAxis;
class TChartSeries;
} // namespace ChartKit

namespace BaseViews::uZDGUIUtils {

// The label at an axis value: 10 to the power of the value in the number format when the value is (nearly) a
// whole number, else empty. Acts only on the left axis.
void LogCustomChartAxisLabel(ChartKit::TChartAxis& axis, ChartKit::TChartSeries* series, int valueIndex,
                             std::string& labelText, const std::string& numberFormat);
// The next labelled value after labelValue (1, 2, ... 9 times a power of ten); stop once past the maximum.
// Acts only on the left axis.
void LogGetNextChartAxisLabel(ChartKit::TChartAxis& axis, int labelIndex, double& labelValue, bool& stop);

// The name of the user with that UID in the application's security manager; "<fallback>" (or "<unknown>" for
// an empty fallback) for an empty UID, an unknown user or any failure on the way. Never raises.
std::string UIDtoESname(const std::string& uid, const std::string& fallback);

// Makes the child's anchors be applied again (its height goes down by one and back) when the control is shown
// and not minimised.
void WorkAroundAnchorBug(UiKit::TWinControl* control, UiKit::TControl* child);

// Prints the active window after the print dialog (named "PrintDialog"): "" when printed or cancelled, else
// the reason ("No Printers Found!" without printers, or the printer check's message).
std::string PrintActiveScreen();

// Keeps the keyboard messages of a form that is not an MDI child away from the MDI frame's accelerators while
// the main form is an MDI frame: an application event filter, one while the package is loaded.
class TFixApplicationEvents {
public:
    TFixApplicationEvents();
    ~TFixApplicationEvents();
    TFixApplicationEvents(const TFixApplicationEvents&) = delete;
    TFixApplicationEvents& operator=(const TFixApplicationEvents&) = delete;
    // Whether the main form is an MDI frame (set by the main window).
    static void SetMainFormIsMDIFrame(bool value);
    // How many key events the filter passed straight to their form.
    static int DirectKeyEvents();

private:
    class TFilter;
    TFilter* FFilter;
};

} // namespace BaseViews::uZDGUIUtils
