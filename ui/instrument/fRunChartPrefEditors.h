#pragma once
// The preference pages of the run charts: the chart kind's settings pane on top and, below it, a sample chart
// drawn by the kind's designer, so that a change is seen at once. Registered for "CurFluorChart", "FluorHxChart"
// and "TempHxChart"; the real-time page is made by its hosts.

#include "app/basepanes/fChartSettingsPanes.h"
#include "model/samples/impAcqProvider.h"
#include "ui/instrument/fRunChartPanes.h"
#include "ui/instrument/views/impChartRealTimeFluor.h"
#include "ui/instrument/views/impChartTempHx.h"
#include "ui/instrument/views/impRunCharts.h"

namespace UiKit {
class TPanel;
}
namespace BaseViews {
class TEMListObjectSource;
class TSelectionList;
} // namespace BaseViews

namespace DevicePanes {

// The pages' sample chart: a preview without select and zoom buttons.
class TPrefSampleChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TPrefSampleChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// What the four pages share: the layout, the sample chart with its one link, the title and the pane's enabling.
class TRunChartPrefEditor : public BasePanes::TChartBaseCUIPrefEditor {
    TN_CLASS(TRunChartPrefEditor, BasePanes::TChartBaseCUIPrefEditor)
public:
    explicit TRunChartPrefEditor(Rtl::TComponent* owner = nullptr);
    // Made in code: the page is loaded once it is built.
    void AfterConstruction() override;
    void AllowEditingChanged() override;
    std::string GetTitle() override;
    BaseViews::TChartDesigner* Designer() const { return FDesigner; }
    BasePanes::TChartSettingsPane* Pane() const { return FPane; }

    UiKit::TPanel* pnlEditorClient = nullptr;
    UiKit::TPanel* pnlEditorMain = nullptr;
    UiKit::TPanel* pnlChartHost = nullptr;
    TPrefSampleChart* chartSample = nullptr;

protected:
    // The page's designer (inactive), its pane (top of the main panel) and the chart's link to them.
    void Setup(BaseViews::TChartDesigner* designer, const char* designerName, const std::string& displayName,
               const std::string& chartBar, BaseViews::TSelectionList* selections, BasePanes::TChartSettingsPane* pane);
    // Its designer active or not, and the sample chart's active designer.
    void ShowDesigner(bool active);
    // The edited property's sub-property of that interface, nil without one.
    Rtl::Intf<BaseStore::IAppProperty> SubProperty(const Rtl::TGUID& iid);
    // The full sample list of the subset list's default subset, nil without one.
    Rtl::Intf<BaseModel::ISampleList> DefaultSamples();

private:
    BaseViews::TChartDesigner* FDesigner = nullptr;
    BasePanes::TChartSettingsPane* FPane = nullptr;
};

class TChartCurFluorPrefEditor : public TRunChartPrefEditor {
    TN_CLASS(TChartCurFluorPrefEditor, TRunChartPrefEditor)
public:
    explicit TChartCurFluorPrefEditor(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    void AcquistionStoreChanged() override;
    void ActiveChanged() override;
    void ProgramListChanged() override;
    void SubsetListChanged() override;
    void TransferFromObject() override;
    // The pane offers as many channels as the largest family has.
    void Loaded() override;
    // The links' selections take the property's channels.
    void handleCurFluorRefresh(BaseStore::IAppProperty* property);

    DeviceViews::TZDCurFluorDesigner* CurFluorDesigner = nullptr;
    TChartCurFluorSettingsPane* cpCurFluor = nullptr;

private:
    Rtl::Intf<BaseStore::IAppProperty> FWatched;
};

class TChartFluorHxPrefEditor : public TRunChartPrefEditor {
    TN_CLASS(TChartFluorHxPrefEditor, TRunChartPrefEditor)
public:
    explicit TChartFluorHxPrefEditor(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;
    void AcquistionStoreChanged() override;
    void ActiveChanged() override;
    void ProgramListChanged() override;
    void SubsetListChanged() override;
    void TransferFromObject() override;
    void handleFluorHxRefresh(BaseStore::IAppProperty* property);
    // The pane stores the axis; the sample chart shows the programs that axis has (amplification, melting).
    void cpFluorHxcbFHxAxisChange(Rtl::TObject* sender);

    DeviceViews::TZDFluorHistDesigner* FluorHxDesigner = nullptr;
    BaseViews::TSelectionList* FluorHxSelectionList = nullptr;
    TChartFluorHxSettingsPane* cpFluorHx = nullptr;
    Rtl::Intf<BaseModel::IAcquisitionProvider> Provider;

private:
    Rtl::Intf<BaseStore::IAppProperty> FWatched;
    BaseViews::TEMListObjectSource* FSource = nullptr;
};

class TChartRealTimeFluorPrefEditor : public TRunChartPrefEditor {
    TN_CLASS(TChartRealTimeFluorPrefEditor, TRunChartPrefEditor)
public:
    explicit TChartRealTimeFluorPrefEditor(Rtl::TComponent* owner = nullptr);
    void ActiveChanged() override;
    void TransferFromObject() override;

    DeviceViews::TZDRealTimeFluorDesigner* RTFDesigner = nullptr;
    BaseViews::TSelectionList* RTFSelections = nullptr;
    TChartRealTimeFluorSettingsPane* cpRealTimeFluor = nullptr;
};

class TChartTempHxPrefEditor : public TRunChartPrefEditor {
    TN_CLASS(TChartTempHxPrefEditor, TRunChartPrefEditor)
public:
    explicit TChartTempHxPrefEditor(Rtl::TComponent* owner = nullptr);
    void AcquistionStoreChanged() override;
    void ActiveChanged() override;
    void SubsetListChanged() override;
    void TransferFromObject() override;
    // The designer draws the demonstration run's 10,225 logged temperatures.
    void Loaded() override;

    DeviceViews::TZDTempHistDesigner* TempHxDesigner = nullptr;
    TChartTempHxSettingsPane* cpTempHx = nullptr;
    Rtl::Intf<BaseModel::IEMTemperatureLog> DemoLog;
};

} // namespace DevicePanes
