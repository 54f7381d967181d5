#pragma once
// The two charts of relative quantification: the ratio results as bars with error bars, one bar and one error
// series per displayed ratio kind (target/reference, normalised) on a linear or a logarithmic ratio axis, with
// a hint per bar; and the amplification curves of the samples behind the selected results, read from the
// acquisitions of each gene's quantification analysis (cached per gene) and baselined over points 2 to 6.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "analysis/ui/impAnalysisCharts.h"
#include "foundation/framework/system/QblIntfStringlist.h"
#include "platform/rtl/Owned.h"
#include "platform/ui/chartkit/Chart.h"
#include "ui/charts/uZDDesignedChart.h"

#include <cstdint>
#include <string>

namespace RelQuantViews {

using RelQuantModel::IRelQuantAnalysis;
using RelQuantModel::IRelQuantResultList;

enum TDisplayResultRatio : std::uint8_t { drrConcentration, drrNormalized };

inline constexpr const char* NoResultsText = "No results to display.";
inline constexpr const char* ResultsChartTitle = "Relative Quantification Results";
inline constexpr const char* ErrorComparisonChartBar = "TErrorComparisonChartBar";
inline constexpr ChartKit::TColor ErrorBarColor = 0x404000;
inline constexpr const char* RatioHintFormat = "Result set: %s|Ratio: %s";
inline constexpr const char* ErrorHintFormat = "%s|Error: +/- %s";

// Series that keep a hint per point, parallel to the points. Series are the chart's own objects (not counted), so
// the interface is asked for with a cast rather than by identifier.
struct IHintSeries {
    static constexpr Rtl::TGUID IID = Rtl::MakeGUID("{B6DF1B44-5091-4135-96BF-B54E9FEEA9F2}");
    virtual ~IHintSeries() = default;
    virtual std::string GetHint(std::int32_t index) = 0;
    virtual std::int32_t GetHintCount() = 0;
    virtual void InsertHint(std::int32_t index, const std::string& text) = 0;
};

// Bars standing on the origin 1 until the designer gives them another.
class THintBarSeries : public ChartKit::TBarSeries, public IHintSeries {
public:
    THintBarSeries();
    std::string GetHint(std::int32_t index) override { return PointHint(index); }
    std::int32_t GetHintCount() override { return HintCount(); }
    void InsertHint(std::int32_t index, const std::string& text) override { ChartKit::TChartSeries::InsertHint(index, text); }
};

class THintErrorSeries : public ChartKit::TErrorSeries, public IHintSeries {
public:
    THintErrorSeries();
    std::string GetHint(std::int32_t index) override { return PointHint(index); }
    std::int32_t GetHintCount() override { return HintCount(); }
    void InsertHint(std::int32_t index, const std::string& text) override { ChartKit::TChartSeries::InsertHint(index, text); }
};

class TRQResultsErrorComparisonDesigner : public BaseViews::TChartDesigner {
    TN_CLASS(TRQResultsErrorComparisonDesigner, BaseViews::TChartDesigner)
public:
    explicit TRQResultsErrorComparisonDesigner(Rtl::TComponent* owner = nullptr);
    void BeforeDestruction() override;

    static std::string RatioName(TDisplayResultRatio kind);
    static ChartKit::TColor RatioColor(TDisplayResultRatio kind);

    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() const { return FAnalysis; }
    // A new analysis brings its result list; the old one's handler goes.
    void SetAnalysis(IRelQuantAnalysis* analysis);
    Rtl::Intf<IRelQuantResultList> GetResults() const { return FResults; }
    void SetResults(IRelQuantResultList* results);
    // The analysis' chart type; logarithmic without an analysis.
    RelQuantModel::TRQResultChartType GetChartType();
    void SetupDesign(BaseViews::IDesignerLink* link) override;
    // A bar's or error bar's own hint, with its lines broken.
    std::string GetSeriesHint(const ChartKit::TChartClickedPart& part) override;
    // The ratio axis spans at most 100 units: the logarithmic label stepping applies.
    bool AxisWithinRange = true;
    // The next left-axis label; false once the labels end.
    bool HandleGetNextAxisLabel(ChartKit::TChartAxis& axis, int labelIndex, double& value);
    void HandleAnalysisModified(Rtl::TObject* sender, BaseStore::IEMRoot* target, const std::string& propertyName,
                                BaseStore::TModificationType type);

protected:
    void DoDisplayDesign(BaseViews::IDesignerLink* link) override;
    void DoSelectedChanged(BaseViews::IDesignerLink* link, BaseViews::TZDSelDimension dimension, std::int32_t index,
                           bool selected) override;
    void handleCustomAxisLabel(ChartKit::TChartAxis& axis, double value, std::string& text) override;

private:
    void UpdateLeftAxisScale(ChartKit::TCustomChart& chart);
    void DrawDottedLine(BaseViews::IDesignerLink* link, ChartKit::TCustomChart& chart);
    static void ShowNoResults(ChartKit::TCustomChart& chart);
    Rtl::Intf<IRelQuantAnalysis> FAnalysis;
    Rtl::Intf<IRelQuantResultList> FResults;
    BaseStore::IEMRoot* FWatched = nullptr; // the analysis' root the handler is registered with
};

// The cycle and fluorescence cubes and the sample numbers of one quantification analysis' subset.
struct IAcqInfo : Rtl::IInterface {
    TN_INTERFACE(IAcqInfo, "{BEE3B500-4A39-41C6-B556-6B2D74DDAC28}");
    virtual const BaseStore::TFloatCube& GetCycles() = 0;
    virtual const BaseStore::TFloatCube& GetFluor() = 0;
    virtual const BaseStore::TSampleNoArray& GetSampleNos() = 0;
};

class TAcqInfo : public Rtl::TInterfacedObject, public IAcqInfo {
    TN_CLASS(TAcqInfo, Rtl::TInterfacedObject, IAcqInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TAcqInfo(BaseStore::TFloatCube cycles, BaseStore::TFloatCube fluor, BaseStore::TSampleNoArray sampleNos)
        : FCycles(std::move(cycles)), FFluor(std::move(fluor)), FSampleNos(std::move(sampleNos)) {}
    const BaseStore::TFloatCube& GetCycles() override { return FCycles; }
    const BaseStore::TFloatCube& GetFluor() override { return FFluor; }
    const BaseStore::TSampleNoArray& GetSampleNos() override { return FSampleNos; }

private:
    BaseStore::TFloatCube FCycles, FFluor;
    BaseStore::TSampleNoArray FSampleNos;
};

// The curves of the rows of a list of relative-quantification sample information.
class TRelQuantAmpCurveChartDesigner : public AnalysisViews::TAmplificationCurveChartDesigner {
    TN_CLASS(TRelQuantAmpCurveChartDesigner, AnalysisViews::TAmplificationCurveChartDesigner)
public:
    using AnalysisViews::TAmplificationCurveChartDesigner::TAmplificationCurveChartDesigner;
    void BeforeDestruction() override;
    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() const { return FAnalysis; }
    void SetAnalysis(IRelQuantAnalysis* analysis) { FAnalysis = analysis; }
    bool GetAllowEditing() override { return false; }
    std::string GetFluorCaption(BaseViews::IDesignerLink*) override { return "Fluorescence"; }
    std::string GetLineName(BaseViews::IDesignerLink* link, std::int32_t index) override;
    Rtl::Intf<BaseModel::IChannelRatio> GetChannelRatio(std::int32_t index) override;
    std::int32_t GetSelectedProgramNumber() override;
    BaseStore::TFloatMatrix GetSampleCycles(std::int32_t index) override;
    BaseStore::TFloatMatrix GetSampleFluor(std::int32_t index) override;
    void BeforePlotFluor(std::vector<double>& fluor, std::vector<double>& cycles, std::int32_t index) override;
    // The acquisitions of the gene data (cached by its index in the analysis' data list); nil for an index
    // below 0. A negative program number of the gene's analysis raises ERangeError.
    Rtl::Intf<IAcqInfo> GetAcqInfo(RelQuantModel::IRelQuantData* data);
    std::int32_t CachedAcqInfoCount() const { return FCache->Count(); }

private:
    Rtl::Intf<RelQuantModel::IRelQuantSampleInfo> SampleInfo(std::int32_t index);
    // The slot of the row's sample in its gene's acquisitions, -1 when absent; a position beyond 16 bits raises
    // ERangeError.
    std::int32_t SlotOf(std::int32_t index, Rtl::Intf<IAcqInfo>& info);
    Rtl::Intf<IRelQuantAnalysis> FAnalysis;
    // Never cleared: lives as long as the designer.
    Rtl::TOwned<BaseRuntime::TQblIntfStringlist> FCache{Rtl::NewOwned<BaseRuntime::TQblIntfStringlist>()};
};

} // namespace RelQuantViews
