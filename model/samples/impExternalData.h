#pragma once
// Data of other experiments: a snapshot of an experiment's sample information, samples, subsets, run, colour
// compensations, selector information and calculators, identified by the source experiment's UID and
// last-modified date ("ExpData"), and the list of the snapshots an experiment keeps ("ExternalData"). Analyses
// count their uses; snapshots nobody uses are dropped when the list is stored or read.

#include "model/samples/impEMExperiment.h"

#include <cstdint>
#include <string>

namespace BaseModel {

// The use count of a snapshot and its run.
struct IExperimentDataSourceImpl : Rtl::IInterface {
    TN_INTERFACE(IExperimentDataSourceImpl, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EE0}");
    virtual std::int32_t GetUseCount() = 0;
    virtual void ReleaseDataSource() = 0;
    virtual void SetRun(IBaseRun* run) = 0;
    virtual void UseDataSource() = 0;
};

// The identity of a data source that is no persistent object of its own: a snapshot answers with the facts of
// the experiment it was taken from.
struct IExperimentDataSourceInfo : Rtl::IInterface {
    TN_INTERFACE(IExperimentDataSourceInfo, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EE1}");
    virtual bool GetIsPersistent() = 0;
    virtual double GetLastModified() = 0;
    virtual std::string GetName() = 0;
    virtual std::string GetUID() = 0;
    virtual Rtl::Intf<ICalculator> GetCalculator(const std::string& name) = 0;
};

namespace intExternalData {
// The identity of any data source: a snapshot's source facts, else those of the object's IEMPersistent (empty
// and 0 when it has neither).
std::string SourceUID(IExperimentDataSource* source);
std::string SourceName(IExperimentDataSource* source);
double SourceLastModified(IExperimentDataSource* source);
bool SourceIsPersistent(IExperimentDataSource* source);
} // namespace intExternalData

class TExpDataSource : public TEMRoot,
                       public IExperimentDataSource,
                       public IExperimentDataSourceImpl,
                       public IExperimentDataSourceInfo,
                       public IMasterListSource,
                       public ICalculatorMgrAware {
    TN_CLASS(TExpDataSource, TEMRoot, IExperimentDataSource, IExperimentDataSourceImpl, IExperimentDataSourceInfo,
             IMasterListSource, ICalculatorMgrAware)
    TN_FORWARD_IINTERFACE(TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    void Constructed() override;
    void BeforeDestruction() override;

    // IExperimentDataSource
    Rtl::Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return FAnlsAndSampleInfo; }
    Rtl::Intf<IBaseRun> GetRun() override { return FRun; }
    Rtl::Intf<IEMList> GetSubsets() override { return FSubsets; }
    Rtl::Intf<IEMList> GetSamples() override { return FSamples; }
    Rtl::Intf<IEMList> GetColorCompensations() override { return FColorCompensations; }
    Rtl::Intf<Rtl::IInterface> GetSelectorInfo() override { return FSelectorInfo; }
    // A snapshot holds no snapshots of its own.
    void AddExtData(IExperimentDataSource* data) override;
    Rtl::Intf<IExperimentDataSource> FindExtData(const std::string&, double) override { return nullptr; }

    // IExperimentDataSourceInfo
    bool GetIsPersistent() override { return true; }
    double GetLastModified() override { return FLastModified; }
    std::string GetName() override { return FName; }
    std::string GetUID() override { return FUID; }
    Rtl::Intf<ICalculator> GetCalculator(const std::string& name) override;

    // IExperimentDataSourceImpl
    std::int32_t GetUseCount() override { return FUseCount; }
    void ReleaseDataSource() override;
    void SetRun(IBaseRun* run) override { FRun = run; }
    void UseDataSource() override;

    Rtl::Intf<ISampleList> GetMasterList() override { return Rtl::Supports<ISampleList>(FSamples); }
    Rtl::Intf<ICalculatorMgr> GetCalculatorMgr() override { return FCalculators; }
    Rtl::Intf<IExpModelExtension> GetModelExtension() override;

    void SetAnlsAndSampleInfo(IAnlsAndSampleInfo* info) { FAnlsAndSampleInfo = info; }
    void SetColorCompensations(IEMList* list) { FColorCompensations = list; }
    void SetSamples(IEMList* samples) { FSamples = samples; }
    void SetSourceUID(const std::string& uid) { FUID = uid; }
    void SetSubsets(IEMList* subsets) { FSubsets = subsets; }

    // Takes the snapshot of a saved experiment (1207 for another object, 1206 for an unsaved experiment).
    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<IEMList> NewSampleFacade();

    Rtl::Intf<IAnlsAndSampleInfo> FAnlsAndSampleInfo;
    Rtl::Intf<ICalculatorMgr> FCalculators;
    Rtl::Intf<IEMList> FColorCompensations;
    double FLastModified = 0;
    Rtl::Intf<IBaseRun> FRun;
    Rtl::Intf<IEMList> FSamples;
    Rtl::Intf<Rtl::IInterface> FSelectorInfo;
    std::string FName, FUID;
    Rtl::Intf<IEMList> FSubsets;
    std::int32_t FUseCount = 0;
    Rtl::Intf<IExpModelExtension> FModelExtension;
};

class TExternalData : public TEMList, public IExternalData {
    TN_CLASS(TExternalData, TEMList, IExternalData)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    // 1208 when a snapshot of the same UID and last-modified date is in the list.
    void AddData(IExperimentDataSource* data) override;
    // Exact UID (case-sensitive) and exact date; nil when none.
    Rtl::Intf<IExperimentDataSource> FindData(const std::string& uid, double lastModified) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    void DropUnused();
};

} // namespace BaseModel
