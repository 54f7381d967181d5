/*
 * Supplies the cells and hints of a table whose rows are grouping samples. Three extra fields are
 * appended to the inherited ones and answered by index, while score and resolution are caught by
 * name and formatted as text. Other properties go to the base class.
 */
#include "analysis/melting/grouping/views/impGroupingComps.h"

#include "model/uZDutils.h"

namespace GroupingViews {

using Rtl::Intf;
using Rtl::Variant;

// The case numbers in DoGetPropertyValue follow this order, so a new field belongs at the end,
// with a case of its own.
void TGroupSampleObjectSource::DoGetAdditionalProperties(std::vector<std::string>& names) {
    BaseViews::TEMListObjectSourceExt::DoGetAdditionalProperties(names);
    names.emplace_back(ManualGroupDisplayField);
    names.emplace_back(StatusStrField);
    names.emplace_back(StatusCodesField);
}

Variant TGroupSampleObjectSource::DoGetPropertyValue(BaseStore::IEMRoot* item, int index) {
    Variant value = BaseViews::TEMListObjectSourceExt::DoGetPropertyValue(item, index);
    Intf<GroupingModel::IGroupingSample> sample =
        item ? Rtl::Supports<GroupingModel::IGroupingSample>(static_cast<Rtl::IInterface*>(item)) : nullptr;
    // An item that is no grouping sample keeps the inherited value.
    if (!sample) return value;
    switch (index) {
    case 0: return Variant(sample->GetStatus());
    // A status of the whole list, hence the same in each row.
    case 1: {
        Intf<AnalysisModel::IResultList> list = Rtl::Supports<AnalysisModel::IResultList>(GetEMList());
        return list ? Variant(list->GetStatus()) : value;
    }
    case 2: return Variant(sample->GetStatusCodes());
    default: return value;
    }
}

Variant TGroupSampleObjectSource::DoGetValue(int row, const std::string& property) {
    if (property != "Score" && property != "Resolution")
        return BaseViews::TEMListObjectSourceExt::DoGetValue(row, property);
    Intf<GroupingModel::IGroupingSample> sample =
        row >= 0 && row < GetRowCount() ? Rtl::Supports<GroupingModel::IGroupingSample>(GetWorkObject(row)) : nullptr;
    const double value = sample ? (property == "Score" ? sample->GetScore() : sample->GetResolution()) : 0.0;
    // A missing sample counts as 0.0 and so also shows as empty text.
    return Variant(value == 0 ? std::string() : BaseModel::uZDutils::ztFormatFloat(value, BaseModel::zdfScore));
}

std::string TGroupSampleObjectSource::GetHintByPropertyName(int row, const std::string& propertyName) {
    // The row is checked before GetWorkObject is asked for it.
    if (propertyName != ManualGroupDisplayField || row < 0 || row >= GetRowCount()) return {};
    Intf<GroupingModel::IGroupingSample> sample = Rtl::Supports<GroupingModel::IGroupingSample>(GetWorkObject(row));
    return sample ? sample->GetStatus() : std::string();
}

namespace {
const Rtl::TClassRegistrar RegisterGroupingComps(TGroupSampleObjectSource::StaticClass());
} // namespace

} // namespace GroupingViews
