#pragma once
// The panes that edit one chart setting (a line, the points of a series) and the preference page that hosts such a
// pane. A pane is handed the setting it edits (SetSettingsBeingEdited), shows it (refreshDisplay) and writes each
// change of its controls into it at once; OnSettingsChanged tells the host.

#include "model/intAppPropertyContracts.h"
#include "ui/charts/fChartBasePrefEditor.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UiKit {
class TCheckBox;
class TLabel;
class TSpinEdit;
} // namespace UiKit

namespace ViewKit {
class TComboBox;
}

namespace BasePanes {

using ViewKit::TComboBox;

// The names the panes offer for the line styles (solid to dash dot dot) and the point styles (rectangle to left
// triangle), in the order of their values: the model's texts of its pen and pointer style enumerations.
const std::vector<std::string>& LineStyleNames();
const std::vector<std::string>& PointStyleNames();

class TChartSettingsPane : public UiKit::TFrame {
    TN_CLASS(TChartSettingsPane, UiKit::TFrame)
public:
    explicit TChartSettingsPane(Rtl::TComponent* owner = nullptr);
    // Keeps the setting, then shows it.
    void SetSettingsBeingEdited(BaseStore::IAppProperty* settings);
    Rtl::Intf<BaseStore::IAppProperty> SettingsBeingEdited() const { return FSettings; }
    // Shows the setting being edited; the controls are disabled while there is none.
    virtual void refreshDisplay();
    // Whether the pane is filling its controls (their change events write nothing then).
    bool Refreshing() const { return FRefreshing > 0; }
    UiKit::TNotifyEvent OnSettingsChanged;

    UiKit::TCheckBox* chkVisible = nullptr;

protected:
    // The controls show the setting (called by refreshDisplay while Refreshing).
    virtual void DoRefreshDisplay() {}
    // A control changed: the setting takes the controls' values (not while refreshing), then the host is told.
    void ControlChanged();
    virtual void DoStoreSettings() {}
    // Enables the pane's own controls.
    virtual void EnableControls(bool enabled);

private:
    Rtl::Intf<BaseStore::IAppProperty> FSettings;
    int FRefreshing = 0;
};

class TChartLineSettingsPane : public TChartSettingsPane {
    TN_CLASS(TChartLineSettingsPane, TChartSettingsPane)
public:
    explicit TChartLineSettingsPane(Rtl::TComponent* owner = nullptr);
    // The line setting being edited; nil when the setting is no line.
    Rtl::Intf<BaseModel::IChartLineProperty> LineSettings();
    // Edits that line setting (nil: none).
    void SetLineSettings(BaseModel::IChartLineProperty* value) { SetSettingsBeingEdited(value); }

    UiKit::TLabel* lblStyle = nullptr;
    TComboBox* cbStyle = nullptr;
    UiKit::TLabel* lblWidth = nullptr;
    UiKit::TSpinEdit* seWidth = nullptr;

protected:
    void DoRefreshDisplay() override;
    void DoStoreSettings() override;
    void EnableControls(bool enabled) override;
};

// The line pane with the line's colour.
class TChartLineSettingsPaneEx : public TChartLineSettingsPane {
    TN_CLASS(TChartLineSettingsPaneEx, TChartLineSettingsPane)
public:
    explicit TChartLineSettingsPaneEx(Rtl::TComponent* owner = nullptr);
    // The colours offered (RGB values as the chart keeps them) and their names; a colour of the setting that is not
    // offered is added as "Custom".
    static const std::vector<std::pair<std::string, std::int32_t>>& Colors();

    UiKit::TLabel* lblColor = nullptr;
    TComboBox* cbColor = nullptr;

protected:
    void DoRefreshDisplay() override;
    void DoStoreSettings() override;
    void EnableControls(bool enabled) override;
};

class TChartPointSettingsPane : public TChartSettingsPane {
    TN_CLASS(TChartPointSettingsPane, TChartSettingsPane)
public:
    explicit TChartPointSettingsPane(Rtl::TComponent* owner = nullptr);
    Rtl::Intf<BaseModel::IChartPointProperty> PointSettings();
    // Edits that point setting (nil: none).
    void SetPointSettings(BaseModel::IChartPointProperty* value) { SetSettingsBeingEdited(value); }

    UiKit::TLabel* lblPointStyle = nullptr;
    TComboBox* cbPointStyle = nullptr;

protected:
    void DoRefreshDisplay() override;
    void DoStoreSettings() override;
    void EnableControls(bool enabled) override;
};

// A preference page that edits its property in a chart settings pane: the pane follows the page's property and
// is enabled while the page allows editing.
class TChartBaseCUIPrefEditor : public BaseViews::TChartBasePrefEditor {
    TN_CLASS(TChartBaseCUIPrefEditor, BaseViews::TChartBasePrefEditor)
public:
    explicit TChartBaseCUIPrefEditor(Rtl::TComponent* owner = nullptr);
    // The pane that edits the property (the page owns it); a descendant sets its own.
    TChartSettingsPane* SettingsPane() const { return FPane; }
    void SetSettingsPane(TChartSettingsPane* pane);

    void AllowEditingChanged() override;
    void EditPropertyChanged() override;
    void TransferFromObject() override;

private:
    TChartSettingsPane* FPane = nullptr;
};

} // namespace BasePanes
