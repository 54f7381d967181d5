#pragma once
// The run panes' fluorescence history, which follows the runs as they go, and the user's preferred X axis of
// fluorescence histories (registry name "FluorHxChart").

#include "ui/charts/impFluorHistChart.h"
#include "ui/charts/impZDChartBaseProperties.h"
#include "ui/instrument/views/impChartTempHx.h"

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

} // namespace DeviceViews
