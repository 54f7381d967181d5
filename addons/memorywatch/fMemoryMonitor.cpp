/*
 * Turns the heap samples that a memory monitor hands out into points on a chart. A sample travels
 * from the monitor to the listener object, from there to the window's Snapshot, into FSnapshots,
 * and through UpdateChart into one line series per counter. FSnapshots and FDrawn work as a pair:
 * the first holds the samples, the second tells how far a series has caught up with them. The
 * listener is made in AfterConstruction, so a monitor can be set only after that, and
 * BeforeDestruction takes the link apart again before the form goes.
 */
#include "addons/memorywatch/fMemoryMonitor.h"

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/chartkit/Chart.h"
#include "ui/viewkit/ViewKitControls.h"

#include <QWidget>

#include <algorithm>

namespace MemoryWatch {

using namespace ChartKit;

namespace {
// One colour per counter (0x00BBGGRR), told apart on the light scheme.
constexpr TColor SeriesColors[MemoryCounterCount] = {0x0000FF, 0x008000, 0x008080, 0xFF0000, 0x808080,
                                                     0xFF00FF, 0x808000, 0x800000, 0x000080, 0x0080FF};
} // namespace

void TMemoryMonitorListener::Snapshot(IMemorySnapshot* snapshot) {
    // FWindow is null once Detach has run, and a sample that still arrives then is dropped.
    if (FWindow) FWindow->Snapshot(snapshot);
}

TfrmMemoryMonitor::TfrmMemoryMonitor(Rtl::TComponent* owner) : UiKit::TForm(owner) {
    SetName("frmMemoryMonitor");
    SetCaption("Memory monitor");
    SetBounds(0, 0, 455, 350);

    chartMemoryUsage = new TCustomChart(this);
    chartMemoryUsage->SetName("chartMemoryUsage");
    chartMemoryUsage->SetParent(this);
    chartMemoryUsage->SetAlign(UiKit::alClient);
    chartMemoryUsage->View3DWalls = false;
    chartMemoryUsage->MarginLeft = chartMemoryUsage->MarginTop = chartMemoryUsage->MarginBottom = 0;
    chartMemoryUsage->MarginRight = 2;
    // Both axes share one label handler, which tells them apart by address.
    for (TChartAxis* axis : {&chartMemoryUsage->LeftAxis(), &chartMemoryUsage->BottomAxis()}) {
        axis->AxisPen.Visible = false;
        axis->GridPen.Visible = false;
        axis->OnGetLabel = [this](TChartAxis& a, double v, std::string& text) {
            chartMemoryUsageGetAxisLabel(a, v, text);
        };
    }
    // Byte counts have up to ten digits: room for them beside the axis title.
    chartMemoryUsage->LeftAxis().LabelsSize = 64;
    chartMemoryUsage->TopAxis().Visible = false;
    chartMemoryUsage->RightAxis().Visible = false;
    // Time stamps are days: the label texts keep enough decimals to tell seconds apart.
    chartMemoryUsage->BottomAxis().ValueFormat = "0.#########";
    // Hidden until GetSeries makes the first series, as there is nothing to list before that.
    chartMemoryUsage->Legend.Visible = false;
    chartMemoryUsage->Legend.CheckBoxes = true;
    chartMemoryUsage->Legend.FontSeriesColor = true;
    chartMemoryUsage->Zoom.Animated = true;
    chartMemoryUsage->ScrollMouseButton = mbMiddle;

    ZtCUIFormColorController1 = new ViewKit::TCUIFormColorController(this);
    ZtCUIFormColorController1->SetName("ZtCUIFormColorController1");
    ZtCUIFormColorController1->SetColorScheme("csAreaTabSelected");
    ZtCUIFormColorController1->FontScheme = ViewKit::fsProportional;
    ZtCUIFormColorController1->ColorForeignControls = false;
}

QWidget* TfrmMemoryMonitor::CreateWidget() {
    QWidget* w = UiKit::TForm::CreateWidget();
    // CustomizeWindowHint switches off Qt's default title bar buttons, so the window gets just
    // those named here and has no close button. The flags are set while the widget is new because
    // Qt hides a widget whose flags change.
    w->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinMaxButtonsHint |
                      Qt::WindowStaysOnTopHint);
    return w;
}

void TfrmMemoryMonitor::AdjustClientRect(UiKit::TRect& rect) {
    rect.Left += 10;
    rect.Top += 10;
    // Takes off both margins, so 455 becomes 435; a width of 15 gives 0 rather than -5.
    rect.Width = std::max(0, rect.Width - 20);
    rect.Height = std::max(0, rect.Height - 20);
}

void TfrmMemoryMonitor::AfterConstruction() {
    UiKit::TForm::AfterConstruction();
    chartMemoryUsage->Title.Text = "Memory";
    chartMemoryUsage->LeftAxis().Title.Text = "Used";
    chartMemoryUsage->BottomAxis().Title.Text = "Time";
    ZtCUIFormColorController1->Apply();
    // SetMemoryMonitor registers this object, so it has to exist before a monitor is set.
    FListener = Rtl::Intf<IMemoryMonitorListener>(
        static_cast<IMemoryMonitorListener*>(Rtl::New<TMemoryMonitorListener>(this)));
}

void TfrmMemoryMonitor::BeforeDestruction() {
    // The order matters: RemoveListener needs FListener, so the monitor is left first. Detach then
    // silences references that a running pass may still hold, and the window's own reference goes
    // last.
    SetMemoryMonitor(nullptr);
    if (FListener) static_cast<TMemoryMonitorListener*>(FListener.get())->Detach();
    FListener = nullptr;
    UiKit::TForm::BeforeDestruction();
}

void TfrmMemoryMonitor::SetMemoryMonitor(IMemoryMonitor* monitor) {
    // Registering again with the same monitor would put the listener in its list twice and deliver
    // each sample twice.
    if (monitor == FMonitor.get()) return;
    if (FMonitor) FMonitor->RemoveListener(FListener.get());
    FMonitor = Rtl::Intf<IMemoryMonitor>(monitor);
    if (FMonitor) FMonitor->AddListener(FListener.get());
}

void TfrmMemoryMonitor::Snapshot(IMemorySnapshot* snapshot) {
    FSnapshots.emplace_back(snapshot);
    UpdateChart();
}

TLineSeries* TfrmMemoryMonitor::GetSeries(int index) {
    // Checked before the casts below, which would turn -1 into a huge array index.
    if (index < 0 || index >= MemoryCounterCount) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    TLineSeries*& series = FSeries[static_cast<std::size_t>(index)];
    if (!series) {
        series = new TLineSeries;
        series->Color = SeriesColors[index];
        series->Pen.Color = SeriesColors[index];
        chartMemoryUsage->AddSeries(series);
        chartMemoryUsage->Legend.Visible = true;
        // From 0 the next UpdateChart gives the new series the whole history, not just the newest
        // sample.
        FDrawn[static_cast<std::size_t>(index)] = 0;
    }
    return series;
}

void TfrmMemoryMonitor::UpdateChart() {
    if (FSnapshots.empty()) return;
    const int count = FSnapshots.front()->GetCount();
    for (int i = 0; i < count; ++i) {
        TLineSeries* series = GetSeries(i);
        std::size_t& drawn = FDrawn[static_cast<std::size_t>(i)];
        // Adds just the samples this series lacks: with three stored and drawn at 1, those at 1
        // and 2.
        for (std::size_t k = drawn; k < FSnapshots.size(); ++k)
            series->Add(FSnapshots[k]->GetTimeStamp(), double(FSnapshots[k]->GetItem(i)));
        series->Title = FSnapshots.front()->GetCounterName(i);
        drawn = FSnapshots.size();
    }
}

void TfrmMemoryMonitor::chartMemoryUsageGetAxisLabel(TChartAxis& axis, double, std::string& text) {
    // The left axis shows byte counts, which must stay numbers.
    if (&axis != &chartMemoryUsage->BottomAxis()) return;
    std::string digits;
    // Thousands separators would stop the parsing: "46,000.75" becomes "46000.75".
    std::copy_if(text.begin(), text.end(), std::back_inserter(digits), [](char c) { return c != ','; });
    double value = 0;
    // The fraction is the time of day, so 46000.75 gives "18:00". Text that is no number stays as
    // it was.
    if (Rtl::TryStrToFloat(digits, value)) text = Rtl::FormatDateTime("t", value);
}

} // namespace MemoryWatch
