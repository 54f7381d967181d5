#pragma once
// A chart leaving the screen: printed on a printer, written as PNG or PDF, its series as text, copied to the
// clipboard as picture and text; and the chart pack's own editor dialog (series shown, colours, axis ranges,
// titles).

#include "platform/ui/chartkit/Chart.h"

#include <functional>
#include <string>

class QDialog;
class QPrinter;

namespace ChartKit {

// Draws the chart on the printer's page (one page, the chart scaled to the page's printable area).
bool PrintChart(TCustomChart& chart, QPrinter& printer);
// Prints on the printer of that name; with a file name, into that PDF file through the print system instead.
bool PrintChart(TCustomChart& chart, const std::string& printerName, const std::string& pdfFile = {});
// Writes the chart as a one-page PDF of that size in pixels at 96 dots per inch; false when it cannot be
// written.
bool SaveToPdf(TCustomChart& chart, const std::string& path, int width, int height);
// The data of every series as tab-separated text with a header line: per point the series title, the point's
// index, X label, X and Y ("." decimals), lines ending in CR LF.
std::string SeriesDataText(TCustomChart& chart);
// Places a picture of the chart (the size of its widget, or 640 x 480 without one) and the series text on the
// clipboard.
void CopyToClipboard(TCustomChart& chart);

// The chart pack's own editor: which series are shown and their colours, the ranges of the left and bottom
// axes, the chart and axis titles. Execute shows it modally and applies the changes when confirmed.
class TChartEditorDialog {
public:
    explicit TChartEditorDialog(TCustomChart& chart);
    ~TChartEditorDialog();
    bool Execute();
    // While shown (for code that drives the dialog): the fields and the end.
    struct TValues {
        std::string Title, LeftTitle, BottomTitle;
        std::vector<bool> SeriesVisible;
        std::vector<TColor> SeriesColors;
        bool LeftAutomatic = true, BottomAutomatic = true;
        double LeftMin = 0, LeftMax = 0, BottomMin = 0, BottomMax = 0;
    };
    TValues Values; // filled from the chart before it is shown
    void EndDialog(bool confirmed);
    std::function<void(TChartEditorDialog&)> OnShow;
    // Told when any chart editor dialog is shown; returns the previous hook.
    static std::function<void(TChartEditorDialog&)>
    SetShownHook(std::function<void(TChartEditorDialog&)> hook);

private:
    void Apply();
    TCustomChart& FChart;
    QDialog* FDialog = nullptr;
    bool FInCode = false;
};

} // namespace ChartKit
