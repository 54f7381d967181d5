#pragma once
// The chart dialogs the system supplies and registers in the chart registry: the chart editor "BaseChart"
// (title, axis titles, axis labels and scales of the chart), the print dialog "ChartFormPrintDlg" (printer
// choice, prints the chart) and the export dialog "ChartFormExportDlg" (PNG, PDF, series data as text); and
// the settings and helpers of the chart menu (developer account, debug dump file).

#include "model/intAppPropertyContracts.h"
#include "ui/charts/intZDChart.h"

#include <functional>
#include <string>

namespace UiKit {
class TEdit;
class TCheckBox;
class TListBox;
class TSpinEdit;
} // namespace UiKit

namespace BaseViews {

// Told when one of these dialogs is shown (while it is modal); returns the previous hook.
using TChartFormShownHook = std::function<void(UiKit::TForm* form)>;
TChartFormShownHook SetChartFormShownHook(TChartFormShownHook hook);

// Shows a form modally until it is closed; its modal result.
std::int32_t ExecuteModal(UiKit::TForm* form, std::int32_t& modalResult);

// Edits the chart's preferences (its application property, else its container's): the title's and the axis
// titles' and labels' fonts and visibility, and the scales of both axes. The chart restyles itself when they
// change.
class TBaseChartEditor : public UiKit::TForm, public IChartEditor {
    TN_CLASS(TBaseChartEditor, UiKit::TForm, IChartEditor)
    TN_FORWARD_IINTERFACE(UiKit::TForm)
public:
    explicit TBaseChartEditor(Rtl::TComponent* owner = nullptr);
    // False without preferences to edit or when cancelled; raises for a scale whose minimum is not below its
    // maximum (nothing is changed then).
    bool Execute() override;
    Rtl::TObject* GetImplementor() override { return this; }
    bool GetModified() override { return FModified; }
    void SetChart(Rtl::TObject* chart) override;
    // The fields (filled by SetChart) and the end of the dialog.
    UiKit::TEdit* TitleFontEdit = nullptr;
    UiKit::TSpinEdit* TitleSizeSpin = nullptr;
    UiKit::TCheckBox* TitleBoldCheck = nullptr;
    UiKit::TCheckBox* TitleVisibleCheck = nullptr;
    UiKit::TSpinEdit* AxisTitleSizeSpin = nullptr;
    UiKit::TCheckBox* AxisTitleVisibleCheck = nullptr;
    UiKit::TSpinEdit* AxisLabelSizeSpin = nullptr;
    UiKit::TCheckBox* AxisLabelVisibleCheck = nullptr;
    struct TScaleFields {
        UiKit::TCheckBox* Automatic = nullptr;
        UiKit::TEdit* Minimum = nullptr;
        UiKit::TEdit* Maximum = nullptr;
    };
    TScaleFields XScale, YScale;
    std::int32_t ModalResult = 0;
    void CloseWith(std::int32_t result);
    // Whether SetChart found preferences to edit.
    bool HasPreferences() const { return bool(FTitle) || bool(FScales); }

protected:
    void DoShow() override;

private:
    void Apply();
    Rtl::Intf<IAppProperty> Find(const Rtl::TGUID& iid);
    Rtl::Intf<IZDDesignedChart> FChart;
    Rtl::Intf<BaseModel::IChartTitleProperty> FTitle;
    Rtl::Intf<BaseModel::IChartAxisTitleProperty> FAxisTitle;
    Rtl::Intf<BaseModel::IChartAxisLabelProperty> FAxisLabel;
    Rtl::Intf<BaseModel::IChartAxisScaleProperty> FScales;
    bool FModified = false;
};

class TChartFormPrintDlg : public TChartForm {
    TN_CLASS(TChartFormPrintDlg, TChartForm)
public:
    explicit TChartFormPrintDlg(Rtl::TComponent* owner = nullptr);
    std::int32_t Execute() override;
    // The printers offered and the one chosen (the first by default).
    UiKit::TListBox* PrinterList = nullptr;
    std::string PrinterName;
    // When set, the print system writes a PDF file instead of printing.
    std::string OutputFile;
    // Prints the chart and closes the dialog with OK; false when nothing could be printed.
    bool Print();

protected:
    void DoShow() override;
};

enum TChartExportFormat : std::uint8_t { efPNG, efPDF, efText };

class TChartFormExportDlg : public TChartForm {
    TN_CLASS(TChartFormExportDlg, TChartForm)
public:
    explicit TChartFormExportDlg(Rtl::TComponent* owner = nullptr);
    std::int32_t Execute() override;
    TChartExportFormat Format = efPNG;
    std::string FileName;
    int ImageWidth = 800, ImageHeight = 600;
    // Writes the chart in the format chosen and closes the dialog with OK; raises when it cannot be written.
    void ExportChart();

protected:
    void DoShow() override;
};

namespace uChartMenu {
// The configured developer account (default empty: no developer items).
std::string DeveloperAccount();
void SetDeveloperAccount(const std::string& name);
// The login name of the process's user.
std::string ProcessUserName();
// Whether the process runs under the developer account (without regard to case; never for an empty account).
bool IsDeveloper();
// The debug dump file: "DebugDump.txt" in the program's data folder ($XDG_DATA_HOME/Thermion7).
std::string DebugDumpFileName();
} // namespace uChartMenu

} // namespace BaseViews
