#pragma once
// The pane of a stored standard curve ("StdCurve"): where it came from (experiment, channel, colour compensation,
// author and date, target, source), its standards in a table and on the chart, and its statistics. It only shows.

#include "analysis/quantification/quant/intStdCurve.h"
#include "app/basepanes/bpControls.h"
#include "app/basepanes/fExpModelPanes.h"
#include "ui/charts/uZDDesignedChart.h"

#include <string>
#include <vector>

namespace BaseViews {
class TDxSelectionAwareTblBroker;
class TSelectionList;
} // namespace BaseViews
namespace QuantViews {
class TQuantStdCurveDesigner;
class TQuantStdCurveObjectSource;
} // namespace QuantViews
namespace UiKit {
class TCheckBox;
class TTreeList;
} // namespace UiKit

namespace QuantPanes {

// The pane's chart shows, it offers no select and zoom buttons.
class TStdCurvePaneChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TStdCurvePaneChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

class TStdCurvePane : public BasePanes::TExpModelPane {
    TN_CLASS(TStdCurvePane, BasePanes::TExpModelPane)
public:
    explicit TStdCurvePane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    void BeforeDestruction() override;
    void DoTransferFromObject() override;
    // "/System/ActiveUser/" and a new identifier each time.
    std::string MakeAppPropertyPath() override;
    Rtl::Intf<QuantModel::IStdCurve> GetCurve() const { return FCurve; }
    // The chart's line index as the position of that standard; an index past the standards stays.
    void ConvertIdxToPos(Rtl::TObject* sender, std::int32_t& value);

    UiKit::TPanel* pnlQuantInfo = nullptr;
    UiKit::TLabel* lblQuantExpName = nullptr;
    UiKit::TLabel* lblQuantChannel = nullptr;
    UiKit::TLabel* lblQuantCCName = nullptr;
    UiKit::TCheckBox* cbUsingCC = nullptr;
    UiKit::TLabel* lblQuantCreatedBy = nullptr;
    UiKit::TLabel* lblQuantCreatedOn = nullptr;
    UiKit::TLabel* lblTargetName = nullptr;
    UiKit::TLabel* lblAnalysisType = nullptr;
    UiKit::TTreeList* QuantTreeList = nullptr;
    BaseViews::TDxSelectionAwareTblBroker* QuantTableBroker = nullptr;
    QuantViews::TQuantStdCurveObjectSource* QuantObjectSource = nullptr;
    BaseViews::TSelectionList* QuantSelectionList = nullptr;
    TStdCurvePaneChart* StandardChart = nullptr;
    QuantViews::TQuantStdCurveDesigner* QuantDesigner = nullptr;
    BasePanes::TCUIMemo* memoStats = nullptr;
    // The fixed captions of the information area, in their order.
    std::vector<UiKit::TLabel*> Captions;

private:
    void BuildForm();
    UiKit::TLabel* AddRow(const std::string& caption, int top);
    Rtl::Intf<QuantModel::IStdCurve> FCurve;
    Rtl::Intf<BaseModel::ISampleColorAware> FSampleColors;
};

} // namespace QuantPanes
