// The quantification analyses' sample rows and their concentration order.

#include "analysis/quantification/quant/views/uBaseQuantComps.h"

#include "analysis/quantification/quant/intQuantAnalysisSample.h"
#include "model/uZDutils.h"

#include <cmath>

namespace QuantViews {

using Rtl::Intf;
using Rtl::Variant;

namespace {
// The additional properties of the cycling source come first.
constexpr int FirstQuantIndex = static_cast<int>(S_CYC_FIELD_NAMES.size());
} // namespace

// The size test uses the magnitude, so -2e10 is padded just as 2e10 is. An empty text stays empty
// and does not turn into two blanks.
std::string ConcDisplayText(double concentration) {
    const std::string text = BaseModel::uZDutils::ztFormatFloat(concentration, BaseModel::zdfConcentration);
    return !text.empty() && std::abs(concentration) >= 1e10 ? "  " + text : text;
}

// DoGetPropertyValue knows these columns only by their place, so the names must keep the order of
// its cases and follow the cycling ones.
void TQuantObjectSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    TCyclingObjectSource::DoGetAdditionalProperties(names);
    names.insert(names.end(), S_ABS_QUANT_FIELD_NAMES.begin(), S_ABS_QUANT_FIELD_NAMES.end());
}

Variant TQuantObjectSource::DoGetPropertyValue(BaseStore::IEMRoot* item, int index) {
    // With three cycling names, indexes 0 to 2 go to the base class; index 4 becomes case 1, the
    // sample's status.
    if (index < FirstQuantIndex) return TCyclingObjectSource::DoGetPropertyValue(item, index);
    Intf<QuantModel::IQuantAnalysisSample> sample = item ? Rtl::Supports<QuantModel::IQuantAnalysisSample>(item) : nullptr;
    if (!sample) return Variant::Null();
    switch (index - FirstQuantIndex) {
    case 0:
        // A relative concentration state leaves the cell blank, whatever the calculated value is.
        return Variant(sample->GetConcentrationState() == QuantModel::csRelative
                           ? std::string()
                           : ConcDisplayText(sample->GetCalculatedConcentration()));
    case 1: return Variant(sample->GetStatus());
    case 2: {
        // This status belongs to the list behind the source, not to the row's sample; a list that
        // is no result list gives an empty text.
        Intf<AnalysisModel::IResultList> list = GetEMList() ? Rtl::Supports<AnalysisModel::IResultList>(GetEMList()) : nullptr;
        return Variant(list ? list->GetStatus() : std::string());
    }
    case 3: return Variant(sample->GetStatusCodes());
    default: return Variant::Null();
    }
}

Intf<BaseStore::IEMComparable> TQuantObjectSource::GetComparableForList(BaseStore::IEMList* list,
                                                                       const std::string& property) {
    // The concentration cells hold formatted text, so their order has to come from the numbers
    // behind them. The other columns keep the inherited comparison.
    if (property != S_ABS_QUANT_FIELD_NAMES[0]) return TCyclingObjectSource::GetComparableForList(list, property);
    auto* c = Rtl::New<TQuantComparable>(property, this);
    return Intf<BaseStore::IEMComparable>(static_cast<BaseStore::IEMComparable*>(c));
}

void TQuantObjectSource::GetHintByPropertyName(Rtl::IInterface* row, const std::string& propertyName,
                                               std::string& hint) {
    // Cleared first, so that no early return leaves the text of an earlier cell in the caller's
    // string.
    hint.clear();
    if (propertyName != S_ABS_QUANT_FIELD_NAMES[1] || !row) return;
    Intf<BaseStore::IEMRoot> item = Rtl::Supports<BaseStore::IEMRoot>(Intf<Rtl::IInterface>(row));
    if (!item || !Rtl::Supports<QuantModel::IQuantAnalysisSample>(item)) return;
    // Index 3 + 1 = 4 is the status column, so hint and cell take their text from the same case.
    hint = DoGetPropertyValue(item.get(), FirstQuantIndex + 1).AsString();
}

// Signs are ignored: -5 sorts after 3, because 5 is greater than 3. If either row is no
// quantification sample, the inherited comparison decides.
int TQuantComparable::AscendingComparison(Rtl::IInterface* a, Rtl::IInterface* b) {
    Intf<QuantModel::IQuantAnalysisSample> sa = a ? Rtl::Supports<QuantModel::IQuantAnalysisSample>(Intf<Rtl::IInterface>(a)) : nullptr;
    Intf<QuantModel::IQuantAnalysisSample> sb = b ? Rtl::Supports<QuantModel::IQuantAnalysisSample>(Intf<Rtl::IInterface>(b)) : nullptr;
    if (!sa || !sb) return TExtDefaultComparable::AscendingComparison(a, b);
    const double ca = std::abs(sa->GetCalculatedConcentration());
    const double cb = std::abs(sb->GetCalculatedConcentration());
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

namespace {
const Rtl::TClassRegistrar RegisterQuantSource(TQuantObjectSource::StaticClass());
} // namespace

} // namespace QuantViews
