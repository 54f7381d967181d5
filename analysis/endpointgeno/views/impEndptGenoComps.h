#pragma once
// The object sources of an endpoint genotyping analysis's tables and report: the pane's sample table with its
// display columns, the report's sample rows and the one-row settings table.

#include "analysis/endpointgeno/intEndptGenoAnalysis.h"
#include "ui/reports/impZDRootObjectSourceExt.h"
#include "ui/viewkit/QblObjectSource.h"

#include <string>
#include <vector>

namespace EndpointGenoViews {

using EndpointGenoModel::IEndptGenoAnalysis;

// The pane's sample table: the samples' own properties and six display texts after them.
class TEndptGenoObjectSource : public BaseViews::TEMListObjectSourceExt {
    TN_CLASS(TEndptGenoObjectSource, BaseViews::TEMListObjectSourceExt)
public:
    using BaseViews::TEMListObjectSourceExt::TEMListObjectSourceExt;
    // Set by the pane whenever its analysis changes; without one the calls show their enumeration names.
    Rtl::Intf<IEndptGenoAnalysis> Analysis;
    // The status column's hint is its full text; other hints stay as they are.
    void GetHintByPropertyName(Rtl::IInterface* row, const std::string& propertyName, std::string& hint);

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;
};

// The report's sample rows: fluorescence with two decimals, the call's name and the list's combined status.
class TEndptGenoSampleObjectSource : public BaseViews::TEMListObjectSourceExt {
    TN_CLASS(TEndptGenoSampleObjectSource, BaseViews::TEMListObjectSourceExt)
public:
    using BaseViews::TEMListObjectSourceExt::TEMListObjectSourceExt;
    void SetAnalysis(IEndptGenoAnalysis* analysis);
    Rtl::Intf<IEndptGenoAnalysis> GetAnalysis() const { return FAnalysis; }
    bool EvaluateReady() override;

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;

private:
    Rtl::Intf<IEndptGenoAnalysis> FAnalysis;
};

// One row: the analysis's settings as texts.
class TEndptGenoSettingsTableSource : public ViewKit::TQblObjectSource {
    TN_CLASS(TEndptGenoSettingsTableSource, ViewKit::TQblObjectSource)
public:
    explicit TEndptGenoSettingsTableSource(Rtl::TComponent* owner = nullptr);
    void SetAnalysis(IEndptGenoAnalysis* analysis);
    Rtl::Intf<IEndptGenoAnalysis> GetAnalysis() const { return FAnalysis; }
    int GetRowCount() override { return 1; }
    bool EvaluateReady() override { return FAnalysis != nullptr; }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;

private:
    Rtl::Intf<IEndptGenoAnalysis> FAnalysis;
};

// The texts of the display columns.
std::string FluorescenceText(double value);
std::string ScoreText(double value);

} // namespace EndpointGenoViews
