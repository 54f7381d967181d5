// The standard curve's rows.

#include "analysis/quantification/quant/views/uStdCurveComps.h"

#include "model/samples/impZDSample.h"
#include "model/uZDutils.h"

namespace QuantViews {

using Rtl::Intf;
using Rtl::Variant;

TQuantStdCurveObjectSource::TQuantStdCurveObjectSource(Rtl::TComponent* owner) : TQblObjectSource(owner) {
    // DoGetValue compares against the same array by position, so a reordered name changes which
    // value its column shows.
    SetPropertyNames({S_STD_CURVE_FIELD_NAMES.begin(), S_STD_CURVE_FIELD_NAMES.end()});
    SetIsReady(false);
}

void TQuantStdCurveObjectSource::BeforeDestruction() {
    // The curve is let go before the inherited teardown runs.
    FCurve = nullptr;
    TQblObjectSource::BeforeDestruction();
}

void TQuantStdCurveObjectSource::SetStdCurve(QuantModel::IStdCurve* curve) {
    FCurve = Intf<QuantModel::IStdCurve>(curve);
    // EvaluateReady looks at FCurve, so the curve has to be stored first. The change is announced
    // last, when row count and readiness already fit the new curve; a null curve gives no rows and
    // not ready.
    SetIsReady(EvaluateReady());
    SourceChanged(this, 0, -1, -1);
}

int TQuantStdCurveObjectSource::GetRowCount() { return FCurve ? FCurve->GetSampleCount() : 0; }

Intf<Rtl::IInterface> TQuantStdCurveObjectSource::RowObject(int row) {
    // Rows outside the curve, such as -1, give null without asking the curve.
    if (!FCurve || row < 0 || row >= GetRowCount()) return nullptr;
    return Intf<Rtl::IInterface>(FCurve->GetStdCurveSample(row));
}

Variant TQuantStdCurveObjectSource::DoGetValue(int row, const std::string& property) {
    if (!FCurve || row < 0 || row >= GetRowCount()) return Variant::Null();
    Intf<QuantModel::IStdCurveSample> sample = FCurve->GetStdCurveSample(row);
    if (!sample) return Variant::Null();
    if (property == S_STD_CURVE_FIELD_NAMES[0]) {
        // The name comes from a second interface of the sample; without it the cell is an empty
        // text, not Null.
        Intf<BaseModel::IEMSamplePosition> named = Rtl::Supports<BaseModel::IEMSamplePosition>(sample);
        return Variant(named ? named->GetName() : std::string());
    }
    if (property == S_STD_CURVE_FIELD_NAMES[1]) return Variant(sample->GetPosAsStr());
    // The Cp goes out as text with two decimals, whereas the concentration below stays a number.
    if (property == S_STD_CURVE_FIELD_NAMES[2]) return Variant(BaseModel::uZDutils::FormatFloat("#0.00", sample->GetCp()));
    if (property == S_STD_CURVE_FIELD_NAMES[3]) return Variant(sample->GetConcentration());
    return Variant::Null();
}

namespace {
const Rtl::TClassRegistrar RegisterStdCurveSource(TQuantStdCurveObjectSource::StaticClass());
} // namespace

} // namespace QuantViews
