#pragma once
// The chart editors of the run charts ("CurFluorChart", "FluorHxChart", "RealTimeFluorChart", "TempHxChart"):
// the common chart editor with the chart kind's settings pane beside it, editing the kind's property of the
// chart's settings level (made there when missing).

#include "app/basepanes/fChartBases.h"
#include "ui/instrument/fRunChartPanes.h"

namespace DevicePanes {

class TZDCurFluorChartEditor : public BasePanes::TZDBaseChartEditor {
    TN_CLASS(TZDCurFluorChartEditor, BasePanes::TZDBaseChartEditor)
public:
    explicit TZDCurFluorChartEditor(Rtl::TComponent* owner = nullptr);
    // Inherited; the pane offers as many channels as the chart has series.
    void SetChart(Rtl::TObject* chart) override;
    // The channels are applied to the chart's active link at once.
    void doPropertyChanged(BaseStore::IAppProperty* property) override;
    TChartCurFluorSettingsPane* Pane = nullptr;

protected:
    void doSettingsLevelChanged(BaseStore::IAppProperty* oldLevel, BaseStore::IAppProperty* newLevel) override;

private:
    Rtl::Intf<BaseViews::IZDDesignedChart> FChart;
};

class TZDFluorHxChartEditor : public BasePanes::TZDBaseChartEditor {
    TN_CLASS(TZDFluorHxChartEditor, BasePanes::TZDBaseChartEditor)
public:
    explicit TZDFluorHxChartEditor(Rtl::TComponent* owner = nullptr);
    TChartFluorHxSettingsPane* Pane = nullptr;

protected:
    void doSettingsLevelChanged(BaseStore::IAppProperty* oldLevel, BaseStore::IAppProperty* newLevel) override;
};

class TZDRealTimeFluorChartEditor : public BasePanes::TZDBaseChartEditor {
    TN_CLASS(TZDRealTimeFluorChartEditor, BasePanes::TZDBaseChartEditor)
public:
    explicit TZDRealTimeFluorChartEditor(Rtl::TComponent* owner = nullptr);
    // The designer's line selection is off while the editor is open, and given back when it goes.
    void SetChart(Rtl::TObject* chart) override;
    void BeforeDestruction() override;
    TChartRealTimeFluorSettingsPane* Pane = nullptr;

protected:
    void doSettingsLevelChanged(BaseStore::IAppProperty* oldLevel, BaseStore::IAppProperty* newLevel) override;

private:
    Rtl::Intf<DeviceViews::IZDRealTimeFluorDesigner> FDesigner;
    bool FAllowUserLineSelection = false;
};

class TZDTempHxChartEditor : public BasePanes::TZDBaseChartEditor {
    TN_CLASS(TZDTempHxChartEditor, BasePanes::TZDBaseChartEditor)
public:
    explicit TZDTempHxChartEditor(Rtl::TComponent* owner = nullptr);
    // A time axis starts at 0 at the earliest: its minimum takes no negative value.
    void AfterConstruction() override;
    TChartTempHxSettingsPane* Pane = nullptr;

protected:
    void doSettingsLevelChanged(BaseStore::IAppProperty* oldLevel, BaseStore::IAppProperty* newLevel) override;
};

} // namespace DevicePanes
