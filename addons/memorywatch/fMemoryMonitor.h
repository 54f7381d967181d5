#pragma once
// The memory monitor window: every sample of the memory monitor as a point of ten line series, one per heap
// counter, over the time of day.

#include "addons/memorywatch/intMemMonitor.h"

#include "platform/rtl/Classes.h"
#include "platform/ui/uikit/Controls.h"

#include <array>
#include <string>
#include <vector>

namespace ChartKit {
class TChartAxis;
class TChartSeries;
class TCustomChart;
class TLineSeries;
} // namespace ChartKit
namespace ViewKit {
class TCUIFormColorController;
}

namespace MemoryWatch {

class TfrmMemoryMonitor;

// The window's listener registration: a counted object the monitor's passes may hold on to. The window detaches
// it when it goes, so a pass copied just before reaches no freed window. Main thread only.
class TMemoryMonitorListener : public Rtl::TInterfacedObject, public IMemoryMonitorListener {
    TN_CLASS(TMemoryMonitorListener, Rtl::TInterfacedObject, IMemoryMonitorListener)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TMemoryMonitorListener(TfrmMemoryMonitor* window) : FWindow(window) {}
    void Snapshot(IMemorySnapshot* snapshot) override;
    void Detach() { FWindow = nullptr; }
    TfrmMemoryMonitor* Window() const { return FWindow; }

private:
    TfrmMemoryMonitor* FWindow;
};

class TfrmMemoryMonitor : public UiKit::TForm {
    TN_CLASS(TfrmMemoryMonitor, UiKit::TForm)
public:
    explicit TfrmMemoryMonitor(Rtl::TComponent* owner = nullptr);

    void AfterConstruction() override;
    void BeforeDestruction() override;

    // Leaves the monitor held so far and listens to the given one; null detaches the window.
    void SetMemoryMonitor(IMemoryMonitor* monitor);
    IMemoryMonitor* MemoryMonitor() const { return FMonitor.get(); }
    // The listener operation: keeps the sample and draws what is new.
    void Snapshot(IMemorySnapshot* snapshot);

    // Every sample received, in arrival order.
    std::vector<Rtl::Intf<IMemorySnapshot>>& GetSnapshots() { return FSnapshots; }
    // The series of a counter, made on first use (Rtl::ERangeError outside 0 to 9).
    ChartKit::TLineSeries* GetSeries(int index);
    void UpdateChart();

    ChartKit::TCustomChart* chartMemoryUsage = nullptr;
    ViewKit::TCUIFormColorController* ZtCUIFormColorController1 = nullptr;

    // The chart's label event of its axes: labels of the bottom axis that read as numbers become short times.
    void chartMemoryUsageGetAxisLabel(ChartKit::TChartAxis& axis, double value, std::string& text);

protected:
    QWidget* CreateWidget() override;
    // A border of 10 pixels around the chart.
    void AdjustClientRect(UiKit::TRect& rect) override;

private:
    Rtl::Intf<IMemoryMonitor> FMonitor;
    Rtl::Intf<IMemoryMonitorListener> FListener;
    std::vector<Rtl::Intf<IMemorySnapshot>> FSnapshots;
    std::array<ChartKit::TLineSeries*, MemoryCounterCount> FSeries{};
    // How many samples each series has drawn.
    std::array<std::size_t, MemoryCounterCount> FDrawn{};
};

} // namespace MemoryWatch
