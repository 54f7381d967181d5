#pragma once
// The run panes' fluorescence history, which follows the runs as they go, the user's preferred X axis of
// fluorescence histories (registry name "FluorHxChart"), and the run's current fluorescence as a tray.

#include "ui/charts/impFluorHistChart.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/instrument/views/impChartTempHx.h"
#include "ui/instrument/views/impCurFluor.h"

namespace DeviceViews {

class TZDFluorHistDesigner : public BaseViews::TFluorHistDesigner {
    TN_CLASS(TZDFluorHistDesigner, BaseViews::TFluorHistDesigner)
public:
    using BaseViews::TFluorHistDesigner::TFluorHistDesigner;
    void BeforeDestruction() override;
    void SetActive(bool value) override;
    void ArticleHandler(BaseRuntime::IPubArticle* article) { HandleRunArticle(this, article); }
};

class TChartFluorHxProperty : public BaseViews::TChartBaseProperty, public BaseViews::IChartFluorHxProperty {
    TN_CLASS(TChartFluorHxProperty, BaseViews::TChartBaseProperty, BaseViews::IChartFluorHxProperty)
    TN_APPPROPERTY_FORWARDS(BaseViews::TChartBaseProperty)
public:
    BaseViews::TFluorHxAxis GetXaxis() override { return FXaxis; }
    void SetXaxis(BaseViews::TFluorHxAxis value) override { Change(FXaxis, value, "Xaxis"); }
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // The time axis (the base's defaults are not taken).
    void DoApplyDefaults(bool notify) override;

private:
    BaseViews::TFluorHxAxis FXaxis = BaseViews::fhxTime;
};

// The tray: Rows x Cols cells, position Cols * row + col, each coloured between MinColor and MaxColor by its
// fluorescence at the chosen acquisition in the first selected channel, against the range of that channel over
// the whole run. Rows are lettered (A at the top), columns numbered from 1.
class TZDTrayCurFluorDesigner : public BaseViews::TChartDesigner {
    TN_CLASS(TZDTrayCurFluorDesigner, BaseViews::TChartDesigner)
public:
    explicit TZDTrayCurFluorDesigner(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    double MaxFluor = 0;
    double MinFluor = 0;

    Rtl::Intf<BaseModel::IBaseAcquisitionStore> GetAcquisitionStore() const { return FStore; }
    void SetAcquisitionStore(BaseModel::IBaseAcquisitionStore* store);
    Rtl::Intf<BaseModel::IBaseRunProgramList> GetPrograms() const { return FPrograms; }
    void SetPrograms(BaseModel::IBaseRunProgramList* list);
    Rtl::Intf<BaseModel::ISampleList> GetSamples() const { return FSamples; }
    void SetSamples(BaseModel::ISampleList* list);
    std::int32_t GetRows() const { return FRows; }
    void SetRows(std::int32_t value);
    std::int32_t GetCols() const { return FCols; }
    void SetCols(std::int32_t value);
    ChartKit::TColor GetMinColor() const { return FMinColor; }
    void SetMinColor(ChartKit::TColor value);
    ChartKit::TColor GetMaxColor() const { return FMaxColor; }
    void SetMaxColor(ChartKit::TColor value);

    void ChartSettingsChanged(BaseViews::IZDDesignedChart* chart, BaseViews::IChartSettings* settings,
                              BaseModel::IEMRoot* changed, const std::string& propertyName,
                              BaseModel::TModificationType type) override;
    Rtl::TClass GetChartEditorClass() override;
    Rtl::TClass GetChartSettingsClass() override { return &TChartCurFluorSettings::StaticClass(); }
    std::string GetSeriesHint(const ChartKit::TChartClickedPart& part) override;
    void SetActive(bool value) override;
    void SetupDesign(BaseViews::IDesignerLink* link) override;

    bool GetAllowEditing() { return false; }
    std::int32_t GetSampleCount();
    std::string GetSampleTitle(std::int32_t index);

    // The cell of position p: added when the series lacks it, else given its value and colour.
    void DisplayFluorescence(std::int32_t row, std::int32_t col, ChartKit::TCustomChart* chart,
                             ChartKit::TChartSeries* series, std::int32_t p, std::int32_t c, std::int32_t a,
                             const BaseStore::TFloatCube& fluor, const BaseStore::TFloatCube& temp,
                             const BaseStore::TAcqTimeCube& time);
    // The colour of a value between MinFluor and MaxFluor.
    ChartKit::TColor ValueColor(double value) const;
    void ArticleHandler(BaseRuntime::IPubArticle* article) { HandleRunArticle(this, article); }

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    // Row letters on the vertical axis, the first row's column numbers only on the horizontal one.
    void handleCustomAxisLabel(ChartKit::TChartAxis& axis, double value, std::string& text) override;

private:
    std::int32_t LogicalAcquisitionCount();
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> FStore;
    Rtl::Intf<BaseModel::IBaseRunProgramList> FPrograms;
    Rtl::Intf<BaseModel::ISampleList> FSamples;
    std::int32_t FRows = 0;
    std::int32_t FCols = 0;
    ChartKit::TColor FMinColor = ChartKit::clBlack;
    ChartKit::TColor FMaxColor = ChartKit::clBlack;
};

// The channel index a tray shows: that of the lowest selected channel number from 1, 0 without one.
std::int32_t ShownChannelIndex(const TChannelSet& selected);

} // namespace DeviceViews
