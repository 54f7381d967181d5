#pragma once
// The object sources of the experiment report: the run with the experiment's fields, the instrument type, the
// samples of the printed subset with their identifiers, the experiment's header status and its revision history.

#include "model/samples/impEMExperiment.h"
#include "ui/reports/impZDRootObjectSourceExt.h"

#include <cstdint>
#include <string>
#include <vector>

namespace AnalysisViews {

// The 16 fields of the experiment that run templates print.
extern const std::vector<std::string> EXPERIMENT_FIELD_NAMES;
// The fields of the revision history.
extern const std::vector<std::string> HISTORY_FIELDS;
// What the "Carousel" field holds (it has no content of its own).
extern const char* const CarouselPlaceholder;

class TExperimentObjectSource : public BaseViews::TEMRootObjectSourceExt {
    TN_CLASS(TExperimentObjectSource, BaseViews::TEMRootObjectSourceExt)
public:
    explicit TExperimentObjectSource(Rtl::TComponent* owner = nullptr, std::string ownerName = {});
    void SetExperiment(BaseModel::IEMExperiment* experiment) { FExperiment = experiment; }
    // The value of one field for the experiment (Null when it has none).
    virtual Rtl::Variant GetExpPropertyValue(BaseModel::IEMExperiment* experiment, int index);

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override { names = EXPERIMENT_FIELD_NAMES; }
    Rtl::Variant DoGetPropertyValue(int row, int index) override;

private:
    std::string FOwnerName;
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
};

class TInstrumentObjectSource : public BaseViews::TEMRootObjectSourceExt {
    TN_CLASS(TInstrumentObjectSource, BaseViews::TEMRootObjectSourceExt)
public:
    using TEMRootObjectSourceExt::TEMRootObjectSourceExt;

protected:
    // The type, and the serial number the run keeps of the instrument it ran on (under the field name the
    // experiment report registers for it).
    void DoGetAdditionalProperties(std::vector<std::string>& names) override { names = {"InstrumentType", "InstrumentId"}; }
    Rtl::Variant DoGetPropertyValue(int row, int index) override;
};

class TSampleListObjectSource : public BaseViews::TEMListObjectSourceExt {
    TN_CLASS(TSampleListObjectSource, BaseViews::TEMListObjectSourceExt)
public:
    TSampleListObjectSource(Rtl::TComponent* owner, BaseModel::ISampleList* samples, std::string subsetName);
    void SetExperiment(BaseModel::IEMExperiment* experiment);
    bool EvaluateReady() override { return FExperiment != nullptr; }
    const std::string& SubsetName() const { return FSubsetName; }

protected:
    void DoGetAdditionalProperties(std::vector<std::string>& names) override {
        names = {"SampleCount", "SubsetName", "SampleID", "RepOf"};
    }
    Rtl::Variant DoGetPropertyValue(BaseModel::IEMRoot* item, int index) override;

private:
    Rtl::Intf<BaseModel::ISampleList> FSamples;
    std::string FSubsetName;
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
};

class TAnalysisAndSamplesInfoObjectSource : public BaseViews::TEMListObjectSourceExt {
    TN_CLASS(TAnalysisAndSamplesInfoObjectSource, BaseViews::TEMListObjectSourceExt)
public:
    TAnalysisAndSamplesInfoObjectSource(Rtl::TComponent* owner, BaseModel::IEMExperiment* experiment,
                                        const std::string& name);
    void SetAnalysisAndSampleInfo(BaseModel::IAnlsAndSampleInfo* info);
    bool EvaluateReady() override { return FExperiment && FInfo; }

private:
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> FInfo;
};

// One row, one column "DiagnosticStatus".
class TExperimentHeaderSource : public ViewKit::TQblObjectSource {
    TN_CLASS(TExperimentHeaderSource, ViewKit::TQblObjectSource)
public:
    explicit TExperimentHeaderSource(Rtl::TComponent* owner = nullptr);
    void SetExperiment(BaseModel::IEMExperiment* experiment);
    int GetRowCount() override { return 1; }
    bool EvaluateReady() override { return FExperiment != nullptr; }
    // The name of a column; EEMException 1183 for any but the first.
    std::string GetPropertyName(int index);

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;

private:
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
};

// The revisions of the experiment, one row each.
class TChangeHistorySource : public ViewKit::TQblObjectSource {
    TN_CLASS(TChangeHistorySource, ViewKit::TQblObjectSource)
public:
    TChangeHistorySource(Rtl::TComponent* owner, BaseModel::IEMExperiment* experiment);
    int GetRowCount() override;
    void RefreshHistory();
    std::int64_t CurrentVersion() const { return FCurrent; }
    std::int64_t LatestVersion() const { return FLatest; }

protected:
    Rtl::Variant DoGetValue(int row, const std::string& property) override;

private:
    Rtl::Intf<BaseModel::IEMExperiment> FExperiment;
    Rtl::Intf<Rtl::IInterface> FRevisions;
    std::int64_t FCurrent = 0;
    std::int64_t FLatest = 0;
    bool FComplete = true;
};

} // namespace AnalysisViews
