// The basic fluorescence pane's charts.

#include "analysis/basicfluor/views/impBasicFluorCharts.h"

namespace BasicFluorViews {

using namespace BaseViews;
using Rtl::Intf;

namespace {
const Rtl::TClassRegistrar RegisterCharts[] = {
    Rtl::TClassRegistrar(TBasicFluorHistDesigner::StaticClass()),
    Rtl::TClassRegistrar(TBasicFluorDerivativeDesigner::StaticClass()),
};

// Bridges the model's array type and the one that the chart base class asks for.
BaseRuntime::TtcDoubleArray ToArray(const BasicFluorModel::TDoubleArray& values) {
    return BaseRuntime::TtcDoubleArray::FromSpan(values);
}
} // namespace

// ---- TBasicFluorHistDesigner

TBasicFluorHistDesigner::TBasicFluorHistDesigner(Rtl::TComponent* owner) : TFluorHistDesigner(owner) {
    SetChartBarClass("TFluorHistChartBar");
}

void TBasicFluorHistDesigner::AddProgram(bool cycling, bool temperature, std::int32_t programNo,
                                         const std::string& description) {
    // The list may be null, which the loop condition tests, so without active links the call does
    // nothing.
    Intf<IDesignerLinkList> links = GetActiveLinks();
    for (std::int32_t i = 0; links && i < links->GetCount(); ++i) {
        Intf<IDesignerLink> link = links->GetLink(i);
        // A link may be null, have no settings or have settings of another kind; such links are
        // passed over.
        Intf<IChartSettings> settings = link ? link->GetSettings() : nullptr;
        if (Intf<IFluorHistSettings> hist = settings ? Rtl::Supports<IFluorHistSettings>(settings) : nullptr)
            hist->AddProgram(cycling, temperature, programNo, description, true);
    }
}

// ---- TBasicFluorDerivativeDesigner

Intf<BasicFluorModel::IBasicFluorSample> TBasicFluorDerivativeDesigner::SampleOfLine(std::int32_t index) {
    // Without an analysis of this kind the index becomes -1 and no sample is returned, so
    // sortedIndex is asked only when there is one.
    Intf<BasicFluorModel::IBasicFluorAnalysis> analysis =
        GetAnalysis() ? Rtl::Supports<BasicFluorModel::IBasicFluorAnalysis>(GetAnalysis()) : nullptr;
    const std::int32_t sorted = analysis ? sortedIndex(index) : -1;
    return sorted < 0 ? nullptr : analysis->GetBasicFluorSample(sorted);
}

BaseRuntime::TtcDoubleArray TBasicFluorDerivativeDesigner::GetXValues(std::int32_t index) {
    // Both value methods find their sample in the same way, so X and Y of a line come from one
    // sample. Without a sample both are empty.
    Intf<BasicFluorModel::IBasicFluorSample> sample = SampleOfLine(index);
    return sample ? ToArray(sample->GetDerivativeTemps()) : BaseRuntime::TtcDoubleArray();
}

BaseRuntime::TtcDoubleArray TBasicFluorDerivativeDesigner::GetYValues(std::int32_t index) {
    Intf<BasicFluorModel::IBasicFluorSample> sample = SampleOfLine(index);
    return sample ? ToArray(sample->GetDerivativeCurve()) : BaseRuntime::TtcDoubleArray();
}

void TBasicFluorDerivativeDesigner::SetupDesign(IDesignerLink* link) {
    // The title is set after the base class has done its setup, so that this text is the one that
    // stays.
    AnalysisViews::TAnalysisCurveDesigner::SetupDesign(link);
    if (ChartKit::TCustomChart* chart = ChartOf(link)) chart->Title.Text = DerivativeTitle;
}

void TBasicFluorDerivativeDesigner::DoDisplayDesign(IDesignerLink* link) {
    // The base class must have written the axis caption first, since the prefix is put before
    // whatever stands there. A caption "F" becomes "-(d/dT) F". Were the caption not written anew
    // at each display, the prefixes would pile up.
    AnalysisViews::TAnalysisCurveDesigner::DoDisplayDesign(link);
    if (ChartKit::TCustomChart* chart = ChartOf(link))
        chart->LeftAxis().Title.Text = DerivativeCaptionPrefix + chart->LeftAxis().Title.Text;
}

} // namespace BasicFluorViews
