// Logarithmic axis labels.

#include "ui/shell/uZDGUIUtils.h"

#include "model/uZDutils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/chartkit/Chart.h"

#include <cmath>

namespace BaseViews::uZDGUIUtils {

void LogCustomChartAxisLabel(ChartKit::TChartAxis& axis, ChartKit::TChartSeries*, int, std::string& labelText,
                             const std::string& numberFormat) {
    if (axis.Kind != ChartKit::akLeft) return;
    double v = 0;
    if (!Rtl::TryStrToFloat(labelText, v)) {
        labelText.clear();
        return;
    }
    // Within this distance of a whole number the value is taken as a power of ten.
    static const double nearWhole = 1 - std::log10(9.1);
    if (std::fabs(v - std::trunc(v)) < nearWhole) labelText = BaseModel::uZDutils::FormatFloat(numberFormat, std::pow(10.0, v));
    else labelText.clear();
}

void LogGetNextChartAxisLabel(ChartKit::TChartAxis& axis, int, double& labelValue, bool& stop) {
    if (axis.Kind != ChartKit::akLeft) return;
    const double f = std::floor(labelValue);
    const double d = labelValue - f;
    double next;
    if (d > 0) {
        const double n = std::nearbyint(std::pow(10.0, d)) + 1;
        next = f + std::log10(n);
        if (n == 10) next = std::nearbyint(next);
    } else {
        next = f + std::log10(2.0);
    }
    const double low = axis.Automatic ? axis.Low() : axis.Minimum;
    const double high = axis.Automatic ? axis.High() : axis.Maximum;
    if (next >= low) labelValue = next;
    stop = labelValue >= high;
}

} // namespace BaseViews::uZDGUIUtils
