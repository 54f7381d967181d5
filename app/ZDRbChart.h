#pragma once
// The report chart component: prints the picture that a report chart designer, chosen by name, draws of the
// object behind the pipeline's current row; a frame with the designer's name when there is no designer. Its
// popup menu in the designer offers "Designer..." to choose the designer.

#include "platform/ui/reportkit/Registry.h"
#include "platform/ui/reportkit/Report.h"
#include "ui/reports/intZDReport.h"

#include <string>

namespace BaseAppViews {

// The picture is drawn at the component's screen-pixel size (200 x 200 at creation).
class TCustomZdRbChart : public ReportKit::TRbComponent {
    TN_CLASS(TCustomZdRbChart, ReportKit::TRbComponent)
public:
    explicit TCustomZdRbChart(Rtl::TComponent* owner = nullptr);
    std::string EntryName() const override { return "ZdChart"; }
    const std::string& DesignerName() const { return FDesignerName; }
    void SetDesignerName(const std::string& name);
    Rtl::Intf<BaseViews::IEMReportChartDesignerIntf> Designer() const { return FDesigner; }
    void SetDataPipeline(ReportKit::TDataPipeline* pipeline) override;
    bool SetProperty(const std::string& name, const std::string& value) override;
    bool GetProperty(const std::string& name, std::string& value) const override;
    std::vector<std::string> PropertyNames() const override;
    bool IsPropertyStored(const std::string& name) const override;
    double Print(std::vector<ReportKit::TDrawCommand>& out, double x, double y, double bandHeight) override;

protected:
    void SetupChart();

private:
    std::string FDesignerName;
    Rtl::Intf<BaseViews::IEMReportChartDesignerIntf> FDesigner;
};

class TDBZdRbChart : public TCustomZdRbChart {
    TN_CLASS(TDBZdRbChart, TCustomZdRbChart)
public:
    using TCustomZdRbChart::TCustomZdRbChart;
    bool IsDataAware() const override { return true; }
};

class TRbChartMenu : public ReportKit::TppComponentPopupMenu {
public:
    using ReportKit::TppComponentPopupMenu::TppComponentPopupMenu;
    void HandleDesignerClick();

protected:
    void CreateMenuItems() override;
    void DoPopup() override;
};

namespace ZDRbChart {
void RegisterChart();
void UnregisterChart();
} // namespace ZDRbChart

} // namespace BaseAppViews
