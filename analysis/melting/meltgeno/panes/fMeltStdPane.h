#pragma once
// The pane of a stored genotype standard ("GenoStd"): where it came from (experiment, notes, test, instrument,
// batch, author and date, channel and colour compensation), its standard samples with their genotypes, and their
// melting curves and melting peaks. The pane only shows; it changes nothing.

#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "app/basepanes/fExpModelPanes.h"
#include "ui/charts/uZDChartDesigners.h"
#include "ui/charts/uZDDesignedChart.h"

#include <cstdint>
#include <string>

namespace ViewKit {
class TCUIMemo;
}
namespace BaseViews {
class TDxSampleAwareTblBroker;
class TEMListObjectSource;
class TSelectionList;
} // namespace BaseViews
namespace UiKit {
class TTreeList;
}

namespace MeltGenoPanes {

// The pane's charts show, they offer no select and zoom buttons.
class TGenoStdChart : public BaseViews::TBaseDesignedChart {
    TN_CLASS(TGenoStdChart, BaseViews::TBaseDesignedChart)
public:
    using BaseViews::TBaseDesignedChart::TBaseDesignedChart;

protected:
    void CreateSelectZoomButtons() override {}
};

// One line per standard sample of the standard.
class TGenoStdBaseDesigner : public BaseViews::TLineChartDesigner {
    TN_CLASS(TGenoStdBaseDesigner, BaseViews::TLineChartDesigner)
public:
    using BaseViews::TLineChartDesigner::TLineChartDesigner;
    Rtl::Intf<GroupingModel::IGroupingStandard> GetStandard() const { return FStandard; }
    void SetStandard(GroupingModel::IGroupingStandard* value) { FStandard = value; }

    void BuildLine(std::int32_t index, ChartKit::TChartSeries* series, BaseViews::IDesignerLink* link) override;
    std::int32_t GetLineCount(BaseViews::IDesignerLink* link) override;
    std::string GetLineName(BaseViews::IDesignerLink* link, std::int32_t index) override;
    // The line's values; none in this class.
    virtual std::vector<double> GetYValues(std::int32_t index) { return {}; }
    virtual std::vector<double> GetXValues(std::int32_t index) { return {}; }

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    void DoSelectedChanged(BaseViews::IDesignerLink* link, BaseViews::TZDSelDimension dimension, std::int32_t index,
                           bool selected) override;
    Rtl::Intf<GroupingModel::IGroupingStandardSample> StandardSample(std::int32_t index);
    void UpdateIncrement(BaseViews::IDesignerLink* link);

private:
    Rtl::Intf<GroupingModel::IGroupingStandard> FStandard;
};

class TGenoStdMeltCurveDesigner : public TGenoStdBaseDesigner {
    TN_CLASS(TGenoStdMeltCurveDesigner, TGenoStdBaseDesigner)
public:
    using TGenoStdBaseDesigner::TGenoStdBaseDesigner;
    std::vector<double> GetYValues(std::int32_t index) override;
    std::vector<double> GetXValues(std::int32_t index) override;

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
};

class TGenoStdMeltPeakDesigner : public TGenoStdBaseDesigner {
    TN_CLASS(TGenoStdMeltPeakDesigner, TGenoStdBaseDesigner)
public:
    using TGenoStdBaseDesigner::TGenoStdBaseDesigner;
    std::vector<double> GetYValues(std::int32_t index) override;
    std::vector<double> GetXValues(std::int32_t index) override;

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
};

class TGenoStdPane : public BasePanes::TExpModelPane {
    TN_CLASS(TGenoStdPane, BasePanes::TExpModelPane)
public:
    explicit TGenoStdPane(Rtl::TComponent* owner = nullptr);
    void AfterConstruction() override;
    // The model object must be a grouping standard (an assertion otherwise).
    void Initialize() override;
    void DoTransferFromObject() override;
    // "/System/ActiveUser/" and the standard's identifier, or a new one when it has none.
    std::string MakeAppPropertyPath() override;
    void BeforeDestruction() override;

    Rtl::Intf<GroupingModel::IGroupingStandard> GetStandard() const { return FStandard; }
    TGenoStdMeltCurveDesigner* MeltCurveDesigner() const { return FMeltCurveDesigner; }
    TGenoStdMeltPeakDesigner* MeltPeakDesigner() const { return FMeltPeakDesigner; }

    UiKit::TPanel* pnlInfo = nullptr;
    UiKit::TLabel* lblInfoTitle = nullptr;
    UiKit::TLabel* lblGenoTypeExpName = nullptr;
    ViewKit::TCUIMemo* edNotes = nullptr;
    UiKit::TLabel* lblTestIDdisp = nullptr;
    UiKit::TLabel* lblInstrIDDisp = nullptr;
    UiKit::TLabel* lblGenoTypeCreatedBy = nullptr;
    UiKit::TLabel* lblGenoTypeCreatedOn = nullptr;
    UiKit::TLabel* lblLotID = nullptr;
    UiKit::TLabel* lblLotIDDisp = nullptr;
    UiKit::TLabel* lblGenotypeFilter = nullptr;
    UiKit::TLabel* lblCCName = nullptr;
    UiKit::TTreeList* GenoTreeList = nullptr;
    BaseViews::TEMListObjectSource* SampleObjectSource = nullptr;
    BaseViews::TDxSampleAwareTblBroker* SampleTblBroker = nullptr;
    BaseViews::TSelectionList* SampleSelectionList = nullptr;
    TGenoStdChart* ZDMeltChart = nullptr;
    TGenoStdChart* ZDPeakChart = nullptr;
    // The fixed captions of the information area, in their order.
    std::vector<UiKit::TLabel*> Captions;

private:
    void BuildForm();
    UiKit::TLabel* AddRow(const std::string& caption, int top);
    void Show(TGenoStdBaseDesigner* designer, BaseViews::TBaseDesignedChart* chart, const std::string& displayName);
    Rtl::Intf<GroupingModel::IGroupingStandard> FStandard;
    TGenoStdMeltCurveDesigner* FMeltCurveDesigner = nullptr;
    TGenoStdMeltPeakDesigner* FMeltPeakDesigner = nullptr;
    Rtl::Intf<BaseModel::ISampleColorAware> FSampleColors;
};

} // namespace MeltGenoPanes
