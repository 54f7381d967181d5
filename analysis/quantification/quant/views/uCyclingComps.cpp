// The cycling analyses' sample rows.

#include "analysis/quantification/quant/views/uCyclingComps.h"

#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "model/uZDutils.h"

#include <cmath>

namespace QuantViews {

using Rtl::Intf;
using Rtl::Variant;

// The magnitude decides about the padding: 9.5 and -9.5 get the blanks, 10 does not, and an empty
// text stays empty.
std::string CpDisplayText(double cp) {
    const std::string text = BaseModel::uZDutils::ztFormatFloat(cp, BaseModel::zdfCrossingPoint);
    return !text.empty() && std::abs(cp) < 10 ? "  " + text : text;
}

void TCyclingObjectSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    TEMListObjectSourceExt::DoGetAdditionalProperties(names);
    names.insert(names.end(), S_CYC_FIELD_NAMES.begin(), S_CYC_FIELD_NAMES.end());
}

Variant TCyclingObjectSource::DoGetPropertyValue(BaseStore::IEMRoot* item, int index) {
    Intf<QuantModel::IQuantAnalysisSample> sample = item ? Rtl::Supports<QuantModel::IQuantAnalysisSample>(item) : nullptr;
    // This test comes before the switch, so a row without a quantification sample shows Null in
    // the inherited columns too.
    if (!sample) return Variant::Null();
    switch (index) {
    case 0: return Variant(CpDisplayText(sample->GetCp()));
    case 1: return Variant(sample->GetSampleTypeDesc());
    // The flag belongs to the source and not to the sample, so it is the same on each sample's
    // row.
    case 2: return Variant(FControlsEnabled);
    default: return TEMListObjectSourceExt::DoGetPropertyValue(item, index);
    }
}

namespace {
const Rtl::TClassRegistrar RegisterCyclingSource(TCyclingObjectSource::StaticClass());
} // namespace

} // namespace QuantViews
