#pragma once
// Report chart designers: an invisible designed chart with one designer, set up for the printed object and drawn
// off-screen into a picture of the picture's size. Packages derive one per chart kind and register it with the
// report service.

#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/rtl/Owned.h"
#include "ui/charts/uZDDesignedChart.h"
#include "ui/reports/intZDReport.h"

#include <string>

namespace BaseViews {

// The designed chart of reports: no select and zoom buttons.
class TReportChart : public TBaseDesignedChart {
    TN_CLASS(TReportChart, TBaseDesignedChart)
public:
    explicit TReportChart(Rtl::TComponent* owner = nullptr);

protected:
    void CreateSelectZoomButtons() override {}
};

class TEMReportChartDesignerIntf : public BaseRuntime::TNelkoIntfRoot, public IEMReportChartDesignerIntf {
    TN_CLASS(TEMReportChartDesignerIntf, BaseRuntime::TNelkoIntfRoot, IEMReportChartDesignerIntf)
    TN_FORWARD_IINTERFACE(BaseRuntime::TNelkoIntfRoot)
public:
    void AfterConstruction() override;
    void BeforeDestruction() override;

    // IEMReportChartDesignerIntf
    std::string GetName() override;
    void SetupChart(Rtl::IInterface* object) override;
    void DrawChart(ReportKit::TPicture& bitmap) override;

    virtual bool GetChart3D() { return false; }
    virtual bool GetShowLegend() { return true; }
    virtual bool GetUseBaseLine() { return true; }
    // The designer of the chart kind (owned); nil leaves the chart without one.
    virtual TChartDesigner* CreateDesigner() = 0;
    virtual void DoSetupChart(BaseModel::IEMRoot* object);
    // True when the object is an experiment whose run's program list has a detection format.
    virtual bool FindDetectionFormat(Rtl::IInterface* object, Rtl::Intf<BaseModel::IDetectionFormat>& format);
    // Activates the designer, lets it set up its designs and shows them.
    void BeforePrint();

    TReportChart* Chart() const { return FChart.get(); }
    TChartDesigner* Designer() const { return FDesigner.get(); }

private:
    Rtl::TOwned<TReportChart> FChart;
    Rtl::TOwned<TChartDesigner> FDesigner;
};

} // namespace BaseViews
