#pragma once
// The run panes' temperature history, which follows the runs as they go, the run preview drawn on a pane's
// "Overview" chart before a run, the component that places a preview on a chart, and the user's styles of the
// temperature chart (registry name "TempHxChart").

#include "ui/charts/impTempHistChart.h"
#include "ui/charts/impZDChartBaseProperties.h"

#include "foundation/framework/services/intQblPublisher.h"
#include "model/intRun.h"

#include <string>

namespace DeviceViews {

using BaseViews::IChartDesigner;
using BaseViews::IDesignerLink;

inline constexpr const char* RunArticleAuthor = "AUT_RUN";
inline constexpr const char* RunArticleName = "ART_RUN";

// Special features of a chart are off while a run goes: off at its start, on again once it has ended in any way.
// The designers that follow runs share this handling of the run articles.
void HandleRunArticle(IChartDesigner* designer, BaseRuntime::IPubArticle* article);
// Subscribes (active) or unsubscribes the handler for the run articles with the framework's publisher.
void FollowRuns(bool active, const BaseRuntime::TArticleHandler& handler);

// The temperature history of the run panes: subscribed to the run articles exactly while it is active.
class TZDTempHistDesigner : public BaseViews::TTempHistDesigner {
    TN_CLASS(TZDTempHistDesigner, BaseViews::TTempHistDesigner)
public:
    using BaseViews::TTempHistDesigner::TTempHistDesigner;
    void SetActive(bool value) override;
    void ArticleHandler(BaseRuntime::IPubArticle* article) { HandleRunArticle(this, article); }
};

// Asked of a run-preview designer beside its IChartDesigner (the same object answers both; a second copy of the
// designer interface in one object would give links two pointers for one designer).
struct IRunPreviewDesigner : Rtl::IInterface {
    TN_INTERFACE(IRunPreviewDesigner, "{A3E6B0C4-61F2-4D8E-9B57-2C4F8D1E6A93}");
    virtual Rtl::Intf<BaseModel::IBaseRunProgramList> GetPrograms() = 0;
    virtual void SetPrograms(BaseModel::IBaseRunProgramList* list) = 0;
};

// The temperature profile a run-program list will produce (a line) and its acquisitions (points), against the
// seconds from the start of the run.
class TZDRunPreviewDesigner : public BaseViews::TZDBaseTempHistDesigner, public IRunPreviewDesigner {
    TN_CLASS(TZDRunPreviewDesigner, BaseViews::TZDBaseTempHistDesigner, IRunPreviewDesigner)
    TN_FORWARD_IINTERFACE(BaseViews::TZDBaseTempHistDesigner)
public:
    using BaseViews::TZDBaseTempHistDesigner::TZDBaseTempHistDesigner;
    void BeforeDestruction() override;

    Rtl::Intf<BaseModel::IBaseRunProgramList> GetPrograms() override { return FPrograms; }
    void SetPrograms(BaseModel::IBaseRunProgramList* list) override;

    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;
    void BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;
    // Fills the profile, the acquisition points and the span in milliseconds; the base previews nothing.
    virtual void GetPreviewInfo(BaseModel::TXYDynArray& line, BaseModel::TXYDynArray& points, double& totalTime);

    const BaseModel::TXYDynArray& Line() const { return FLine; }
    const BaseModel::TXYDynArray& Points() const { return FPoints; }
    double TotalTime() const { return FTotalTime; }

protected:
    void DoDisplayDesign(IDesignerLink* link) override;

private:
    static void AddSimulated(ChartKit::TChartSeries* series);
    BaseModel::TXYDynArray FLine;
    BaseModel::TXYDynArray FPoints;
    double FTotalTime = 0;
    Rtl::Intf<BaseModel::IBaseRunProgramList> FPrograms;
};

// Owns a run-preview designer and links it to a designed chart while the chart is set. Abstract in use: only
// descendants whose CreateDesigner makes a designer are placed on panes.
class TEMRunPreviewFacade : public BaseViews::TNamedComponent {
    TN_CLASS(TEMRunPreviewFacade, BaseViews::TNamedComponent)
public:
    explicit TEMRunPreviewFacade(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;

    Rtl::Intf<IRunPreviewDesigner> GetDesigner() const { return FDesigner; }
    Rtl::Intf<BaseViews::ISelectionList> GetSelections() const { return FSelections; }
    Rtl::Intf<BaseViews::IZDDesignedChart> GetChart() const { return FChart; }
    void SetChart(BaseViews::IZDDesignedChart* chart);
    BaseViews::TDisplayDesignEvent GetBeforeDisplayDesign() const;
    void SetBeforeDisplayDesign(const BaseViews::TDisplayDesignEvent& value);
    BaseViews::TDisplayDesignEvent GetAfterDisplayDesign() const;
    void SetAfterDisplayDesign(const BaseViews::TDisplayDesignEvent& value);

protected:
    void Notification(UiKit::TUiComponent* component, UiKit::TOperation operation) override;
    virtual Rtl::Intf<IRunPreviewDesigner> CreateDesigner() { return nullptr; }

private:
    Rtl::Intf<IChartDesigner> ChartDesigner() const;
    UiKit::TUiComponent* ChartComponent() const;
    Rtl::Intf<IRunPreviewDesigner> FDesigner;
    Rtl::Intf<BaseViews::ISelectionList> FSelections;
    Rtl::Intf<BaseViews::IZDDesignedChart> FChart;
};

// The user's styles of the temperature line and of the acquisition points.
class TChartTempHxProperty : public BaseViews::TChartBaseProperty, public BaseViews::IChartTempHxProperty {
    TN_CLASS(TChartTempHxProperty, BaseViews::TChartBaseProperty, BaseViews::IChartTempHxProperty)
    TN_APPPROPERTY_FORWARDS(BaseViews::TChartBaseProperty)
public:
    void Constructed() override;
    void BeforeDestruction() override;
    Rtl::Intf<BaseModel::IChartPointProperty> GetAcquisitionSettings() override { return FAcquisitionSettings; }
    Rtl::Intf<BaseModel::IChartLineProperty> GetTemperatureSettings() override { return FTemperatureSettings; }
    void SetAcquisitionSettings(BaseModel::IChartPointProperty* value) override;
    void SetTemperatureSettings(BaseModel::IChartLineProperty* value) override;
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // The sub-properties' own defaults, then the chart's colours (the base's defaults are not taken).
    void DoApplyDefaults(bool notify) override;
    // The sub-properties' changes reach the property's subscribers, except while the defaults are set.
    void OnModifiedHandler(Rtl::TObject* sender, BaseModel::IEMRoot* target, const std::string& propertyName,
                           BaseModel::TModificationType type) override;

private:
    bool FApplyingDefaults = false;
    Rtl::Intf<BaseModel::IChartPointProperty> FAcquisitionSettings;
    Rtl::Intf<BaseModel::IChartLineProperty> FTemperatureSettings;
};

} // namespace DeviceViews
