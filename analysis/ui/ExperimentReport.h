#pragma once
// The experiment report: the registration of its subsections and fields, the report interface of experiments
// (header, run, protocol with programs and segments, samples, instrument, history, then every analysis restricted
// to the printed samples), the report class that keeps the printed subset, and the intersection of two subsets.
// It sits with the analysis views because it asks analyses for their subsets.

#include "analysis/framework/intZDAnalysis.h"
#include "model/samples/impEMExperiment.h"
#include "ui/reports/impZDReport.h"
#include "ui/reports/intZDReportObject.h"

#include <string>

namespace AnalysisViews {

void RegisterExperimentReports(BaseViews::IEMReportService* service, const std::string& sectionClassName,
                               const std::string& runDescription);

// A subset of b's master list holding the samples of a that b holds too (all samples when both use all).
Rtl::Intf<BaseModel::ISampleSubset> CreateIntersectionSubset(BaseModel::ISampleSubset* a, BaseModel::ISampleSubset* b);

class TExperimentReportIntf : public BaseViews::TEMReportObjectIntf, public AnalysisModel::IReportSubsetAware {
    TN_CLASS(TExperimentReportIntf, BaseViews::TEMReportObjectIntf, AnalysisModel::IReportSubsetAware)
    TN_FORWARD_IINTERFACE(BaseViews::TEMReportObjectIntf)
public:
    void AddSections(BaseViews::IEMReport* report, BaseViews::IEMSectionListExt* sections) override;
    Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() override { return FReportSubset; }
    void SetReportSubset(BaseModel::ISampleSubset* subset) override { FReportSubset = subset; }

    virtual ViewKit::TQblObjectSource* CreateRunObjectSource(const std::string& ownerName);
    virtual ViewKit::TQblObjectSource* CreateSampleSource(BaseModel::IEMExperiment* experiment,
                                                         const std::string& subsetName);
    virtual void InitializeSubSection(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                                      BaseModel::IEMExperiment* experiment);
    Rtl::Intf<ViewKit::IQblObjectSource> CreateHeaderObjectSource(BaseModel::IEMExperiment* experiment);
    void SetupProgramObjectSource(BaseViews::IEMSection* section, BaseViews::IEMSubSection* subSection,
                                  Rtl::IInterface* reportObject);

private:
    Rtl::Intf<BaseModel::ISampleSubset> FReportSubset;
};

struct IEMExperimentReport : Rtl::IInterface {
    TN_INTERFACE(IEMExperimentReport, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B30}");
    virtual BaseModel::IEMExperiment* GetExperiment() = 0;
    virtual Rtl::Intf<BaseModel::ISampleSubset> GetSelectedSubset() = 0;
    virtual void SetExperiment(BaseModel::IEMExperiment* experiment) = 0;
    virtual void SetSelectedSubset(BaseModel::ISampleSubset* subset) = 0;
};

struct IEMExperimentReportImpl : Rtl::IInterface {
    TN_INTERFACE(IEMExperimentReportImpl, "{3A1F6C20-7B54-4E2D-9C11-5D8E2F4A6B31}");
    virtual std::int32_t GetMaxPossibleSamples() = 0;
};

class TEMExperimentReport : public BaseViews::TEMReport, public IEMExperimentReport, public IEMExperimentReportImpl {
    TN_CLASS(TEMExperimentReport, BaseViews::TEMReport, IEMExperimentReport, IEMExperimentReportImpl)
    TN_FORWARD_IINTERFACE(BaseViews::TEMReport)
public:
    void ApplyReportTemplate() override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::string GetObjectClassConstant() override;

    BaseModel::IEMExperiment* GetExperiment() override { return FExperiment; }
    Rtl::Intf<BaseModel::ISampleSubset> GetSelectedSubset() override { return FSelectedSubset; }
    void SetExperiment(BaseModel::IEMExperiment* experiment) override;
    void SetSelectedSubset(BaseModel::ISampleSubset* subset) override;
    std::int32_t GetMaxPossibleSamples() override { return FMaxPossibleSamples; }
    bool IsSubsetUsed(BaseModel::ISampleSubset* subset);

private:
    Rtl::Intf<BaseModel::ISampleSubset> FSelectedSubset;
    BaseModel::IEMExperiment* FExperiment = nullptr; // not counted
    std::int32_t FMaxPossibleSamples = 0;
};

} // namespace AnalysisViews
