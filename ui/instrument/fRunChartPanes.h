#pragma once
// The settings panes of the run charts, each editing one chart property: the current fluorescence's default
// channels, the fluorescence history's X axis, the real-time chart's seven lines and the temperature history's
// line and points. The chart editors and the preference pages host them.

#include "app/basepanes/fChartSettingsPanes.h"
#include "ui/charts/intZDHistCharts.h"
#include "ui/instrument/views/impChartRealTimeFluor.h"
#include "ui/instrument/views/impCurFluor.h"

#include <array>

namespace UiKit {
class TGroupBox;
class TLabel;
class TPanel;
class TSpeedButton;
} // namespace UiKit

namespace DevicePanes {

class TChartCurFluorSettingsPane : public BasePanes::TChartSettingsPane {
    TN_CLASS(TChartCurFluorSettingsPane, BasePanes::TChartSettingsPane)
public:
    explicit TChartCurFluorSettingsPane(Rtl::TComponent* owner = nullptr);
    void SetCurFluorSettings(DeviceViews::IChartCurFluorProperty* value);
    Rtl::Intf<DeviceViews::IChartCurFluorProperty> CurFluorSettings() const { return FProperty; }
    std::int32_t ChannelCount() const { return FChannelCount; }
    void SetChannelCount(std::int32_t value);
    // Buttons 1 .. count shown in rows after the label; hidden ones keep their places.
    void updateBtnPositions();
    void btnCFchanClick(Rtl::TObject* sender);

    UiKit::TGroupBox* gbCurFluor = nullptr;
    UiKit::TLabel* lblCFchannels = nullptr;
    std::array<UiKit::TSpeedButton*, 6> Buttons{};

protected:
    void DoRefreshDisplay() override;
    void Resized() override;

private:
    Rtl::Intf<DeviceViews::IChartCurFluorProperty> FProperty;
    std::int32_t FChannelCount = 6;
};

class TChartFluorHxSettingsPane : public BasePanes::TChartSettingsPane {
    TN_CLASS(TChartFluorHxSettingsPane, BasePanes::TChartSettingsPane)
public:
    static constexpr const char* AxisNames[3] = {"Cycles", "Time", "Temperature"};
    explicit TChartFluorHxSettingsPane(Rtl::TComponent* owner = nullptr);
    void SetFluorHxSettings(BaseViews::IChartFluorHxProperty* value);
    Rtl::Intf<BaseViews::IChartFluorHxProperty> FluorHxSettings() const { return FProperty; }
    // The axis chosen goes into the property.
    void cbFHxAxisChange(Rtl::TObject* sender);

    UiKit::TGroupBox* gbFluorHx = nullptr;
    UiKit::TLabel* lblFHxAxis = nullptr;
    BasePanes::TComboBox* cbFHxAxis = nullptr;

protected:
    void DoRefreshDisplay() override;

private:
    Rtl::Intf<BaseViews::IChartFluorHxProperty> FProperty;
};

class TChartRealTimeFluorSettingsPane : public BasePanes::TChartSettingsPane {
    TN_CLASS(TChartRealTimeFluorSettingsPane, BasePanes::TChartSettingsPane)
public:
    static constexpr std::int32_t LineCount = 7;
    explicit TChartRealTimeFluorSettingsPane(Rtl::TComponent* owner = nullptr);
    // Line pane i edits the line settings of the property's sub-property i.
    void SetRealTimeFluorSettings(DeviceViews::IChartRealTimeFluorProperty* value);
    Rtl::Intf<DeviceViews::IChartRealTimeFluorProperty> RealTimeFluorSettings() const { return FProperty; }
    // The line panes in as many columns as the box's height asks, none narrower than a pane as made.
    void LayoutLines();
    std::int32_t MinPaneWidth() const { return FMinPaneWidth; }

    UiKit::TGroupBox* gbRealTimeFluor = nullptr;
    UiKit::TPanel* sbContainer = nullptr;
    std::array<BasePanes::TChartLineSettingsPaneEx*, LineCount> Lines{};

protected:
    void Resized() override;

private:
    Rtl::Intf<DeviceViews::IChartRealTimeFluorProperty> FProperty;
    std::int32_t FMinPaneWidth = 0;
};

class TChartTempHxSettingsPane : public BasePanes::TChartSettingsPane {
    TN_CLASS(TChartTempHxSettingsPane, BasePanes::TChartSettingsPane)
public:
    explicit TChartTempHxSettingsPane(Rtl::TComponent* owner = nullptr);
    void SetTempHxSettings(BaseViews::IChartTempHxProperty* value);
    Rtl::Intf<BaseViews::IChartTempHxProperty> TempHxSettings() const { return FProperty; }
    void cbTHshowTempsClick(Rtl::TObject* sender);
    void cbTHshowAcqClick(Rtl::TObject* sender);

    UiKit::TGroupBox* gbTempHx = nullptr;
    UiKit::TCheckBox* cbTHshowTemps = nullptr;
    UiKit::TCheckBox* cbTHshowAcq = nullptr;
    BasePanes::TChartLineSettingsPane* lsTemperature = nullptr;
    BasePanes::TChartPointSettingsPane* psTemperature = nullptr;

protected:
    void DoRefreshDisplay() override;

private:
    Rtl::Intf<BaseViews::IChartTempHxProperty> FProperty;
};

} // namespace DevicePanes
