#pragma once
// The table data of relative quantification: the results source of the analysis pane's table and of the report,
// with eighteen display columns after the result's own properties, and the standard curve's points with their
// inclusion.

#include "analysis/quantification/quant/views/uStdCurveComps.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "ui/reports/impZDRootObjectSourceExt.h"

#include <string>
#include <vector>

namespace RelQuantViews {

inline constexpr const char* ResultsMetaClass = "RQResult";
// The additional properties of the results source, in their order.
extern const std::vector<std::string> ResultColumns;

// The statistics method as the tables name it: "Median" for the median, "Mean" otherwise.
std::string StatMethodText(std::int32_t method);

class TRelQuantResultsObjectSource : public BaseViews::TEMListObjectSourceExt, public ViewKit::IQblHintSource {
    TN_CLASS(TRelQuantResultsObjectSource, BaseViews::TEMListObjectSourceExt, ViewKit::IQblHintSource)
    TN_FORWARD_IINTERFACE(BaseViews::TEMListObjectSourceExt)
public:
    using BaseViews::TEMListObjectSourceExt::TEMListObjectSourceExt;
    // The row's "Status" value for the column "Status"; no hint for the other columns.
    std::string GetHintByPropertyName(int row, const std::string& propertyName) override;

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;
};

// The standard curve's points with "Included" (always True) after the four of the quantification.
class TRelQuantStdCurveObjectSource : public QuantViews::TQuantStdCurveObjectSource {
    TN_CLASS(TRelQuantStdCurveObjectSource, QuantViews::TQuantStdCurveObjectSource)
public:
    explicit TRelQuantStdCurveObjectSource(Rtl::TComponent* owner = nullptr);

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
};

} // namespace RelQuantViews
