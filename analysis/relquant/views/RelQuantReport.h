#pragma once
// The report of relative quantification: the sources of its settings, calibrators, target names, pairings and
// their samples, the results bar chart paged by ten results through a chart wrapper, the report object that nests
// the sections of the genes' quantification analyses, and the registration of both analysis types' sections.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "analysis/ui/AnalysisReport.h"
#include "model/intDUDuvModel.h"
#include "ui/reports/impZDRootObjectSourceExt.h"
#include "ui/reports/impZDRptChartDsgnr.h"

#include <string>
#include <vector>

namespace RelQuantViews {

using RelQuantModel::IRelQuantAnalysis;
using RelQuantModel::IRelQuantResultList;

inline constexpr const char* RelQuantReportClass = "Rel. Quant. Analysis";
inline constexpr const char* EasyRelQuantReportClass = "EasyRelQuant";
inline constexpr const char* BarChartDesignerName = "Results Bar Chart Designer";
inline constexpr const char* ChartWrapperClassId = "RelQuantChartWrapper";
inline constexpr const char* BarChartSubSectionClass = "ResultsBarChart";
inline constexpr const char* BlankTemplate = "Blank.rtm";
inline constexpr std::int32_t BarChartPageSize = 10;
// A page's subsection carries its page index plus this.
inline constexpr std::int32_t BarChartPageTag = 10;

extern const std::vector<std::string> SettingsColumns;
extern const std::vector<std::string> CalibratorColumns;
extern const std::vector<std::string> PairingColumns;

// Registers the sections of "Rel. Quant. Analysis" and "EasyRelQuant", the chart designer and the fields.
void RegisterRelQuantReport(BaseViews::IEMReportService* service);
// Takes back everything the registration made, for both report classes.
void UnregisterRelQuantReport(BaseViews::IEMReportService* service);

// The pairing rule as the report names it ("OneToOne" ... "NotSet"); empty outside the rules.
std::string PairingRuleText(RelQuantModel::TPairingRule rule);

struct IRelQuantChartWrapper : Rtl::IInterface {
    TN_INTERFACE(IRelQuantChartWrapper, "{F4F49840-8617-42CB-87AE-9414F8B1EFA2}");
    virtual Rtl::Intf<IRelQuantAnalysis> GetAnalysis() = 0;
    virtual std::int32_t GetPage() = 0;
    virtual Rtl::Intf<IRelQuantResultList> GetResults() = 0;
    virtual void SetAnalysis(IRelQuantAnalysis* analysis) = 0;
    virtual void SetPage(std::int32_t page) = 0;
};

// One page of the results bar chart: the in-chart report results page x 10 to page x 10 + 9, made once.
class TBarChartWrapper : public BaseModel::TEMRoot, public IRelQuantChartWrapper {
    TN_CLASS(TBarChartWrapper, BaseModel::TEMRoot, IRelQuantChartWrapper)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() override { return FAnalysis; }
    std::int32_t GetPage() override { return FPage; }
    Rtl::Intf<IRelQuantResultList> GetResults() override;
    void SetAnalysis(IRelQuantAnalysis* analysis) override { FAnalysis = analysis; }
    void SetPage(std::int32_t page) override { FPage = page; }

private:
    Rtl::Intf<IRelQuantAnalysis> FAnalysis;
    std::int32_t FPage = 0;
    Rtl::Intf<IRelQuantResultList> FResults;
};

// A source that needs its analysis: ready only once it has one.
class TRelQuantAnalysisSourceExt : public BaseViews::TEMListObjectSourceExt {
    TN_CLASS(TRelQuantAnalysisSourceExt, BaseViews::TEMListObjectSourceExt)
public:
    using BaseViews::TEMListObjectSourceExt::TEMListObjectSourceExt;
    void SetAnalysis(IRelQuantAnalysis* analysis);
    Rtl::Intf<IRelQuantAnalysis> GetAnalysis() const { return FAnalysis; }
    bool EvaluateReady() override { return FAnalysis != nullptr && BaseViews::TEMListObjectSourceExt::EvaluateReady(); }

private:
    Rtl::Intf<IRelQuantAnalysis> FAnalysis;
};

// One row: the analysis' settings after the calibrator information's own properties.
class TRelQuantSettingsTableSource : public TRelQuantAnalysisSourceExt {
    TN_CLASS(TRelQuantSettingsTableSource, TRelQuantAnalysisSourceExt)
public:
    using TRelQuantAnalysisSourceExt::TRelQuantAnalysisSourceExt;
    int GetRowCount() override { return 1; }

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(int row, int index) override;
};

class TRelQuantCalibratorsSource : public BaseViews::TEMListObjectSourceExt {
    TN_CLASS(TRelQuantCalibratorsSource, BaseViews::TEMListObjectSourceExt)
public:
    using BaseViews::TEMListObjectSourceExt::TEMListObjectSourceExt;

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;
};

// The genes: their third property (the efficiency) as its text.
class TRelQuantTargetNamesSource : public BaseViews::TEMListObjectSource {
    TN_CLASS(TRelQuantTargetNamesSource, BaseViews::TEMListObjectSource)
public:
    using BaseViews::TEMListObjectSource::TEMListObjectSource;

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;
};

class TRelQuantPairingObjectSource : public TRelQuantAnalysisSourceExt {
    TN_CLASS(TRelQuantPairingObjectSource, TRelQuantAnalysisSourceExt)
public:
    using TRelQuantAnalysisSourceExt::TRelQuantAnalysisSourceExt;

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override;
    Rtl::Variant DoGetPropertyValue(BaseStore::IEMRoot* item, int index) override;
};

// The samples of the pairing behind the master's cursor (its published "PairingSamples").
class TRelQuantPairingSamplesObjectSource : public BaseViews::TEMListObjectSourceExt {
    TN_CLASS(TRelQuantPairingSamplesObjectSource, BaseViews::TEMListObjectSourceExt)
public:
    using BaseViews::TEMListObjectSourceExt::TEMListObjectSourceExt;
};

class TRelQuantReportIntf : public AnalysisViews::TAnalysisReportIntf {
    TN_CLASS(TRelQuantReportIntf, AnalysisViews::TAnalysisReportIntf)
public:
    void AddSections(BaseViews::IEMReport* report, BaseViews::IEMSectionListExt* sections) override;
    void InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                              AnalysisModel::IBaseAnalysis* analysis) override;

private:
    // The source of one of the section's own subsections.
    void MakeSource(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection, IRelQuantAnalysis* analysis);
    void AddBarChartPages(BaseViews::IEMSection* section, IRelQuantAnalysis* analysis);
    void AddSubordinates(BaseViews::IEMReport* report, BaseViews::IEMSectionListExt* sections,
                         BaseViews::IEMSection* section, IRelQuantAnalysis* analysis);
};

class TRQPairingBarChartDesignerIntf : public BaseViews::TEMReportChartDesignerIntf {
    TN_CLASS(TRQPairingBarChartDesignerIntf, BaseViews::TEMReportChartDesignerIntf)
public:
    BaseViews::TChartDesigner* CreateDesigner() override;
    void DoSetupChart(BaseModel::IEMRoot* object) override;
};

} // namespace RelQuantViews
