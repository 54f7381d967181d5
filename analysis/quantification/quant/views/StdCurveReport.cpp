// The report's standard-curve chart.

#include "analysis/quantification/quant/views/StdCurveReport.h"

#include "platform/ui/reportkit/Report.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

namespace QuantViews {

using Rtl::Intf;

BaseViews::TChartDesigner* TQuantStdCurveDesignerIntf::CreateDesigner() {
    return Rtl::New<TQuantAnalysisStdCurveDesigner>(nullptr);
}

TQuantAnalysisStdCurveDesigner* TQuantStdCurveDesignerIntf::StdCurveDesigner() const {
    return dynamic_cast<TQuantAnalysisStdCurveDesigner*>(Designer());
}

// GetCurve is what ties this to a report section. Where it answers null, the curve that
// SetAnalysis took from the analysis stays in the designer and the status text is not refreshed
// here.
void TQuantStdCurveDesignerIntf::DoSetupChart(BaseModel::IEMRoot* root) {
    TQuantAnalysisStdCurveDesigner* designer = StdCurveDesigner();
    if (!designer) return;
    // The analysis first, so that its curve's status text is there for the first printing too.
    if (Intf<QuantModel::IBaseQuantAnalysis> analysis = Rtl::Supports<QuantModel::IBaseQuantAnalysis>(root))
        designer->SetAnalysis(analysis.get());
    if (Intf<QuantModel::IStdCurve> curve = GetCurve(root)) {
        designer->SetCurve(curve.get());
        designer->UpdateStdCurveChartVisibility();
    }
}

// Validity is asked when the chart is drawn, not when it is set up. A missing designer, a missing
// curve and an invalid one all end in the yellow box.
void TQuantStdCurveDesignerIntf::DrawChart(ReportKit::TPicture& bitmap) {
    TQuantAnalysisStdCurveDesigner* designer = StdCurveDesigner();
    Intf<QuantModel::IStdCurve> curve = designer ? designer->GetCurve() : nullptr;
    if (curve && curve->GetIsValid()) {
        TEMReportChartDesignerIntf::DrawChart(bitmap);
        return;
    }
    QImage* image = bitmap.Image();
    if (!image) return;
    QPainter painter(image);
    const QFontMetrics metrics(painter.font());
    const QString text = QString::fromLatin1(StdCurveNotCalculated);
    painter.setPen(Qt::black);
    painter.setBrush(QColor(255, 255, 0));
    // The box is sized from the text so that its frame stays clear of the letters: with a text
    // height of 15 it runs from y 10 to 31 and the text from 13 to 28. drawText takes the
    // baseline, hence the ascent added below.
    painter.drawRect(QRect(QPoint(1, 10), QPoint(metrics.horizontalAdvance(text) + 6, metrics.height() + 16)));
    painter.drawText(QPoint(3, 13 + metrics.ascent()), text);
}

namespace {
const Rtl::TClassRegistrar RegisterStdCurveReport(TQuantStdCurveDesignerIntf::StaticClass());
} // namespace

} // namespace QuantViews
