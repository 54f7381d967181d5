#pragma once
// The row data of the grouping panes' sample tables: a grouping sample's status text (shown in the "Status"
// column and as its hint), the status of the whole list, the sample's status codes, and its score and resolution
// as the table shows them.

#include "analysis/melting/grouping/intGroupingAnalysis.h"
#include "ui/reports/impZDRootObjectSourceExt.h"
#include "ui/viewkit/QblObjectSource.h"

#include <string>
#include <vector>

namespace GroupingViews {

// The additional fields, in their order.
inline constexpr const char* ManualGroupDisplayField = "ManualGroupDisplay";
inline constexpr const char* StatusStrField = "StatusStr";
inline constexpr const char* StatusCodesField = "StatusCodes";

class TGroupSampleObjectSource : public BaseViews::TEMListObjectSourceExt, public ViewKit::IQblHintSource {
    TN_CLASS(TGroupSampleObjectSource, BaseViews::TEMListObjectSourceExt, ViewKit::IQblHintSource)
    TN_FORWARD_IINTERFACE(BaseViews::TEMListObjectSourceExt)
public:
    using BaseViews::TEMListObjectSourceExt::TEMListObjectSourceExt;
    // The status column's hint: the grouping sample's status text; empty for every other cell.
    std::string GetHintByPropertyName(int row, const std::string& propertyName) override;

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;
    // "Score" and "Resolution" as the table shows them: in the score format, nothing for zero.
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
};

} // namespace GroupingViews
