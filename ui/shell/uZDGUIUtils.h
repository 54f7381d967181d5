#pragma once
// GUI utilities the panes of many packages share: label handlers for chart axes that hold decimal logarithms,
// so that only powers of ten are labelled and labels fall on 1, 2, ... 9 times each power of ten.

#include <string>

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

} // namespace BaseViews::uZDGUIUtils
