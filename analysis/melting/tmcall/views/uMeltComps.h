#pragma once
// The row data of Tm-calling results: the samples' peaks (Tm, area, height, width of up to six peaks), the maximum
// peak count and the statuses, for the pane's sample list and the report's results; and the one row of the
// analysis' channel ratio for the report's settings.

#include "analysis/melting/tmcall/intZDMeltPeakAnalysis.h"
#include "ui/reports/impZDRootObjectSourceExt.h"
#include "ui/viewkit/QblObjectSource.h"

#include <string>
#include <vector>

namespace TmCallViews {

// The 28 additional fields of a Tm-calling sample, in their order.
const std::vector<std::string>& MeltPeakFieldNames();

class TMeltPeakObjectSource : public BaseViews::TEMListObjectSourceExt, public ViewKit::IQblHintSource {
    TN_CLASS(TMeltPeakObjectSource, BaseViews::TEMListObjectSourceExt, ViewKit::IQblHintSource)
    TN_FORWARD_IINTERFACE(BaseViews::TEMListObjectSourceExt)
public:
    explicit TMeltPeakObjectSource(Rtl::TComponent* owner = nullptr,
                                   TmCallModel::IEMMeltPeakAnalysis* analysis = nullptr);
    Rtl::Intf<TmCallModel::IEMMeltPeakAnalysis> GetAnalysis() const { return FAnalysis; }
    // A source made by its class gets its analysis when the pane gets one.
    void SetAnalysis(TmCallModel::IEMMeltPeakAnalysis* analysis) { FAnalysis = Rtl::Intf<TmCallModel::IEMMeltPeakAnalysis>(analysis); }
    // The "Status" column's hint: the included sample's whole status text; empty elsewhere.
    std::string GetHintByPropertyName(int row, const std::string& propertyName) override;

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;

private:
    Rtl::Intf<TmCallModel::IEMMeltPeakAnalysis> FAnalysis;
};

class TTmCallingObjectSource : public BaseViews::TEMRootObjectSourceExt {
    TN_CLASS(TTmCallingObjectSource, BaseViews::TEMRootObjectSourceExt)
public:
    explicit TTmCallingObjectSource(Rtl::TComponent* owner = nullptr,
                                    TmCallModel::IEMMeltPeakAnalysis* analysis = nullptr);
    Rtl::Intf<TmCallModel::IEMMeltPeakAnalysis> GetAnalysis() const { return FAnalysis; }

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(int row, int index) override;

private:
    Rtl::Intf<TmCallModel::IEMMeltPeakAnalysis> FAnalysis;
};

} // namespace TmCallViews
