#pragma once
// The charts of an endpoint genotyping analysis: the fluorescence history that knows the analysis's baseline and
// lets the pane fill and select its program list, the scatter plot of the two alleles' end-point fluorescence (one
// point series per row of the sample table) and the persistent preferences of the chart "ScatterChart".

#include "analysis/endpointgeno/intEndptGenoAnalysis.h"
#include "ui/charts/impFluorHistChart.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/charts/uZDChartDesigners.h"

#include <cstdint>
#include <string>

namespace EndpointGenoViews {

using BaseViews::IDesignerLink;
using EndpointGenoModel::IEndptGenoAnalysis;

inline constexpr const char* ScatterChartName = "ScatterChart";
inline constexpr const char* ScatterSettingsKey = "EPGSampleSettings";

struct IScatterChartProperty : BaseModel::IChartBaseProperty {
    TN_INTERFACE(IScatterChartProperty, "{7C3E9A51-2B64-4F0D-9E1A-5D8C2F7B3A60}");
    virtual Rtl::Intf<BaseModel::IChartPointProperty> GetSampleScatterSettings() = 0;
    virtual void SetSampleScatterSettings(BaseModel::IChartPointProperty* value) = 0;
};

class TEndptGenoFluorHistDesigner : public BaseViews::TFluorHistDesigner {
    TN_CLASS(TEndptGenoFluorHistDesigner, BaseViews::TFluorHistDesigner)
public:
    explicit TEndptGenoFluorHistDesigner(Rtl::TComponent* owner = nullptr);

    Rtl::Intf<IEndptGenoAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(IEndptGenoAnalysis* value) { FAnalysis = Rtl::Intf<IEndptGenoAnalysis>(value); }

    bool DisableBaseline() override;
    bool UseBaseline(IDesignerLink* link, std::int32_t k) override;
    void GetExternalBaseline(std::int32_t position, const BaseStore::TFloatMatrix& matrix,
                             BaseStore::TFloatArray& baseline) override;
    // The pane's axis choice survives a new set-up of the chart.
    bool PreserveAxisTypeInSetup() override { return true; }

    // Applied to the fluorescence-history settings of every active link, in link order.
    void AddProgram(bool cycling, bool temperature, std::int32_t programNo, const std::string& name, bool selected);
    void ClearPrograms();
    // The index counts program entries, not program numbers.
    void SetProgramSelection(std::int32_t index, bool selected);
    void UseCycleAxis() { updateAxisType(BaseViews::fhxCycles); }
    void UseTimeAxis() { updateAxisType(BaseViews::fhxTime); }

private:
    void updateAxisType(BaseViews::TFluorHxAxis axis);
    template <class F>
    void ForEachHistSettings(F&& f);
    Rtl::Intf<IEndptGenoAnalysis> FAnalysis;
};

// Point i is row i of the sample list, at (allele X, allele Y) end-point fluorescence of the row's sample.
class TEndptGenoScatterDesigner : public BaseViews::TPointsDesigner {
    TN_CLASS(TEndptGenoScatterDesigner, BaseViews::TPointsDesigner)
public:
    explicit TEndptGenoScatterDesigner(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    Rtl::Intf<IEndptGenoAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(IEndptGenoAnalysis* value);
    BaseViews::IEMListObjectSource* GetSampleObjectList() const { return FList; }
    void SetSampleObjectList(BaseViews::IEMListObjectSource* list);

    bool GetAllowSelection() override { return true; }
    bool GetAllowEditing() { return false; }
    void SetupDesign(IDesignerLink* link) override;
    void BuildPoints(std::int32_t index, ChartKit::TChartSeries* series, IDesignerLink* link) override;
    std::int32_t GetPointsCount() override;
    void GetPointSettings(std::int32_t index, BaseModel::IAppProperty* appProperty,
                          Rtl::Intf<BaseModel::IChartPointProperty>& property) override;
    std::string GetPointsName(std::int32_t index) override;
    void SetSelectedPointStyle(std::int32_t index, ChartKit::TChartSeries* series) override;
    void SetUnselectedPointStyle(std::int32_t index, ChartKit::TChartSeries* series) override;
    // The stored point settings are not applied: the call decides the look.
    void updatePointSettings(std::int32_t index, ChartKit::TChartSeries* series,
                             BaseModel::IChartPointProperty* property) override;

    std::int32_t GetSampleCount();
    std::string GetSampleTitle(std::int32_t index) { return GetPointsName(index); }
    std::int32_t PartToIndex(const ChartKit::TChartClickedPart&) { return 0; }
    // The row object as a sample position; nil outside the rows or for a row without one.
    Rtl::Intf<BaseModel::IEMSamplePosition> SamplePositionInfo(std::int32_t index);

    void UpdateScaling(IDesignerLink* link);
    void HandleAnalysisChanged(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                               BaseStore::TModificationType type);
    void handleSampleObjectListChange(std::int32_t kind);

protected:
    void DoDisplayDesign(IDesignerLink* link) override;

private:
    struct TListWatch : ViewKit::IQblSourceNotifiee {
        TEndptGenoScatterDesigner* Owner = nullptr;
        void SourceChanged(ViewKit::TQblObjectSource*, int kind, int, int, const Rtl::Variant&) override {
            Owner->handleSampleObjectListChange(kind);
        }
        void SourceFreed(ViewKit::TQblObjectSource*) override { Owner->FList = nullptr; }
    };
    void SetupPointStyle(std::int32_t index, ChartKit::TChartSeries* series);
    TListWatch FWatch;
    BaseViews::IEMListObjectSource* FList = nullptr;
    Rtl::Intf<IEndptGenoAnalysis> FAnalysis;
    BaseStore::IEMRoot* FWatched = nullptr;
};

class TScatterChartProperty : public BaseViews::TChartBaseProperty, public IScatterChartProperty {
    TN_CLASS(TScatterChartProperty, BaseViews::TChartBaseProperty, IScatterChartProperty)
    TN_APPPROPERTY_FORWARDS(BaseViews::TChartBaseProperty)
public:
    void Constructed() override;
    Rtl::Intf<BaseModel::IChartPointProperty> GetSampleScatterSettings() override { return FSettings; }
    void SetSampleScatterSettings(BaseModel::IChartPointProperty* value) override;
    void Assign(Rtl::TPersistent* source) override;
    bool Equals(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoApplyDefaults(bool notify) override;

private:
    Rtl::Intf<BaseModel::IChartPointProperty> FSettings;
};

} // namespace EndpointGenoViews
