#pragma once
// The experiment: one stored experiment with its run, samples and subsets, analyses, colour compensations,
// calculators, acquisition log, the information analyses and sample editors share, history, macro data, report
// and policy. Each instrument family derives its own class and supplies the run (InstantiateRunObject). The
// class lives with the samples because it holds them; its interfaces are the model's.

#include "model/impCompressable.h"
#include "model/impDUDuvModel.h"
#include "model/intPolicy.h"
#include "model/intRun.h"
#include "persistence/intZDDatabase.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/impAnlsAndSampleInfo.h"
#include "model/samples/impZDSample.h"
#include "model/samples/intCalculator.h"

#include <cstdint>
#include <string>

namespace BaseModel {

enum TMacroOriginal : std::uint8_t { moNoMacro, moOriginalMacro, moChangedMacro };
Rtl::PTypeInfo MacroOriginalTypeInfo();

// The data of other experiments an experiment keeps (the class "ExternalData" comes with its own unit).
struct IExternalData : Rtl::IInterface {
    TN_INTERFACE(IExternalData, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4ED7}");
    virtual void AddData(IExperimentDataSource* data) = 0;
    virtual Rtl::Intf<IExperimentDataSource> FindData(const std::string& name, double time) = 0;
};

// Whether an analysis (or the report) uses a sample subset.
struct IUseSubset : Rtl::IInterface {
    TN_INTERFACE(IUseSubset, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4ED8}");
    virtual bool IsSubsetUsed(ISampleSubset* subset) = 0;
};

struct IReportAware : Rtl::IInterface {
    TN_INTERFACE(IReportAware, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4ED9}");
    // Not modified.
    virtual bool GetIsReportable() = 0;
    virtual Rtl::Intf<IEMRoot> GetReport() = 0;
    // No change report.
    virtual void SetReport(IEMRoot* report) = 0;
};

struct ICalculatorMgrAware : Rtl::IInterface {
    TN_INTERFACE(ICalculatorMgrAware, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EDA}");
    virtual Rtl::Intf<ICalculatorMgr> GetCalculatorMgr() = 0;
};

struct IPolicyInfo : Rtl::IInterface {
    TN_INTERFACE(IPolicyInfo, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EDB}");
    // Made on first use.
    virtual Rtl::Intf<IPolicy> GetPolicy() = 0;
    // False without a policy or when the policy raises (logged silently).
    virtual bool IsValidPolicy() = 0;
};

// Converts the older sample editor held by streams of class version 4 and before (the conversion services of
// other packages implement it).
struct ISampleEditorConversionSvc : Rtl::IInterface {
    TN_INTERFACE(ISampleEditorConversionSvc, "{D0D158B5-34DD-4A65-BDFB-A98F3CE8E2FA}");
    virtual void ConvertFromSream(IAnlsAndSampleInfo* info, BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner,
                                  std::uint16_t version) = 0;
    virtual void ConvertFromSamples(IAnlsAndSampleInfo* info, ISampleEditor* editor) = 0;
};

// The experiment (the object answers IEMPersistent and IExperimentDataSource as well; the samples, subsets,
// colour compensations and run are those of IExperimentDataSource).
struct IEMExperiment : Rtl::IInterface {
    TN_INTERFACE(IEMExperiment, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4EDC}");
    // The analysis of that class, initialised with the setup (made when nil) and added to the analyses.
    virtual Rtl::Intf<ICoreAnalysis> AddAnalysis(BaseRuntime::IObjectClass* analysisClass, Rtl::IInterface* setupInfo) = 0;
    virtual Rtl::Intf<ICoreAnalysis> CreateAnalysisFromTemplate(IEMTemplate* aTemplate, bool add,
                                                                bool ignoreTemplateCC) = 0;
    virtual void ApplyTemplateToAnalysis(ICoreAnalysis* analysis, IEMTemplate* aTemplate) = 0;
    virtual bool CanAddAnalysis(std::string& reason) = 0;
    virtual bool CanModifySubset(ISampleSubset* subset, std::string& reason) = 0;
    virtual Rtl::Intf<IEMAcquisitionLogItem> CreateAcquisitionLogItem() = 0;
    virtual Rtl::Intf<IExperimentDataSource> ExportData() = 0;
    virtual bool GetAllowRun() = 0;
    virtual Rtl::Intf<ICoreAnalysisList> GetAnalyses() = 0;
    virtual Rtl::Intf<IAnlsAndSampleInfo> GetAnalysisAndSampleInfo() = 0;
    virtual Rtl::Intf<IAnalysisTypeList> GetAnalysisTypes() = 0;
    virtual Rtl::Intf<ICalculator> GetCalculator(const std::string& name) = 0;
    virtual bool GetisInitialized() = 0;
    virtual std::string GetMacroName() = 0;
    virtual TMacroOriginal GetMacroOriginal() = 0;
    virtual std::string GetMacroOwner() = 0;
    virtual std::string GetMacroStatus() = 0;
    virtual Rtl::Intf<IPolicy> GetPolicy() = 0;
    virtual void InitializeNew(Rtl::IInterface* instrument) = 0;
    virtual bool IsValidPolicy() = 0;
    virtual void RemoveAnalysis(ICoreAnalysis* analysis, bool abort) = 0;
    virtual void RunFinished() = 0;
    virtual void SetisInitialized(bool value) = 0;
    virtual void SetMacroName(const std::string& value) = 0;
    virtual void SetMacroOriginal(TMacroOriginal value) = 0;
    virtual void SetMacroOwner(const std::string& value) = 0;
};

class TEMExperiment : public TEMPersistentProperty,
                      public IEMExperiment,
                      public IExperimentDataSource,
                      public IMasterListSource,
                      public IReportAware,
                      public ICalculatorMgrAware,
                      public IPolicyInfo {
    TN_CLASS(TEMExperiment, TEMPersistentProperty, IEMExperiment, IExperimentDataSource, IMasterListSource,
             IReportAware, ICalculatorMgrAware, IPolicyInfo)
public:
    std::int32_t _AddRef() override { return TEMPersistentProperty::_AddRef(); }
    std::int32_t _Release() override { return TEMPersistentProperty::_Release(); }
    static std::uint16_t StaticClassVersion() { return 5; }
    // Analyses, Subsets, AnalysisTypes, AppProperty, MacroName, MacroOriginal, MacroOwner, MacroStatus, Policy,
    // Run, Samples (all read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    // IHistoricalInfo is answered by the history part.
    Rtl::HRESULT QueryInterface(const Rtl::TGUID& iid, void** obj) override;

    void Constructed() override;
    void BeforeDestruction() override;

    // IEMExperiment
    Rtl::Intf<ICoreAnalysis> AddAnalysis(BaseRuntime::IObjectClass* analysisClass, Rtl::IInterface* setupInfo) override;
    Rtl::Intf<ICoreAnalysis> CreateAnalysisFromTemplate(IEMTemplate* aTemplate, bool add, bool ignoreTemplateCC) override;
    void ApplyTemplateToAnalysis(ICoreAnalysis* analysis, IEMTemplate* aTemplate) override;
    bool CanAddAnalysis(std::string& reason) override;
    bool CanModifySubset(ISampleSubset* subset, std::string& reason) override;
    Rtl::Intf<IEMAcquisitionLogItem> CreateAcquisitionLogItem() override;
    Rtl::Intf<IExperimentDataSource> ExportData() override;
    bool GetAllowRun() override { return true; }
    Rtl::Intf<ICoreAnalysisList> GetAnalyses() override { return Rtl::Supports<ICoreAnalysisList>(FAnalyses); }
    Rtl::Intf<IAnlsAndSampleInfo> GetAnalysisAndSampleInfo() override { return FAnlsAndSampleInfo; }
    Rtl::Intf<IAnalysisTypeList> GetAnalysisTypes() override { return FAnalysisTypes; }
    Rtl::Intf<ICalculator> GetCalculator(const std::string& name) override;
    bool GetisInitialized() override { return FIsInitialized; }
    std::string GetMacroName() override { return FMacroName; }
    TMacroOriginal GetMacroOriginal() override { return FMacroOriginal; }
    std::string GetMacroOwner() override { return FMacroOwner; }
    std::string GetMacroStatus() override;
    Rtl::Intf<IPolicy> GetPolicy() override;
    void InitializeNew(Rtl::IInterface* instrument) override;
    bool IsValidPolicy() override;
    void RemoveAnalysis(ICoreAnalysis* analysis, bool abort) override;
    void RunFinished() override;
    void SetisInitialized(bool value) override { FIsInitialized = value; }
    void SetMacroName(const std::string& value) override;
    void SetMacroOriginal(TMacroOriginal value) override;
    void SetMacroOwner(const std::string& value) override;

    // IExperimentDataSource
    Rtl::Intf<IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override { return FAnlsAndSampleInfo; }
    Rtl::Intf<IBaseRun> GetRun() override { return FRun; }
    Rtl::Intf<IEMList> GetSubsets() override { return FSubsets; }
    Rtl::Intf<IEMList> GetSamples() override { return FSamples; }
    Rtl::Intf<IEMList> GetColorCompensations() override { return FColorCompensations; }
    Rtl::Intf<Rtl::IInterface> GetSelectorInfo() override { return nullptr; }
    void AddExtData(IExperimentDataSource* data) override;
    Rtl::Intf<IExperimentDataSource> FindExtData(const std::string& name, double time) override;

    // IMasterListSource, IReportAware, ICalculatorMgrAware
    Rtl::Intf<ISampleList> GetMasterList() override { return Rtl::Supports<ISampleList>(FSamples); }
    bool GetIsReportable() override { return !TEMRoot::GetIsModified(); }
    Rtl::Intf<IEMRoot> GetReport() override { return FReport; }
    void SetReport(IEMRoot* report) override { FReport = report; }
    Rtl::Intf<ICalculatorMgr> GetCalculatorMgr() override { return FCalculators; }

    // The parts the model keeps beside the interfaces.
    Rtl::Intf<IEMList> AcquisitionLog() { return FAcquisitionLog; }
    Rtl::Intf<IHistoricalInfo> HistoricalInfo() { return FHistoricalInfo; }
    // The snapshots of other experiments the analyses use (nil without the class "ExternalData").
    Rtl::Intf<IExternalData> ExternalData() { return FExternalData; }
    Rtl::Intf<ISampleSubsetList> SampleSubsets() { return Rtl::Supports<ISampleSubsetList>(FSubsets); }
    void SetInitialRunState(TEMRunState state);

    // The overrides of the model root and the persistent object.
    void Assign(Rtl::TPersistent* source) override;
    Rtl::Intf<BaseRuntime::IIntfPersistent> Clone(bool deep) override;
    void ApplyDefault() override;
    void ApplyTemplate(IEMTemplate* aTemplate) override;
    // The object the template was applied to; nil when nothing was applied.
    Rtl::Intf<IEMRoot> ApplyTemplateTo(IEMTemplate* aTemplate);
    Rtl::Intf<Rtl::IInterface> CallFunction(const std::string& name, const std::vector<Rtl::Variant>& params) override;
    bool CanApplyTemplate(IEMTemplate* aTemplate, Rtl::TStrings* reasons) override;
    void ClearModified() override;
    bool GetIsModified() override;
    void GetTemplateAlternatives(Rtl::TStrings* list) override;
    Rtl::Intf<IEMRoot> GetTemplateObject(const std::string& name) override;
    bool IsOwnerOf(IEMRoot* obj) override;
    bool ValidateConsistency(Rtl::TStrings* messages) override;
    std::string GetSummaryRoot() override { return "Experiment"; }
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    bool CanCreate(BaseRuntime::IObjectClass* objectClass) override;
    bool CanCreateObjects() override;
    void DB_BeforeSave(IPersistenceMgr* mgr) override;
    bool GetInUse() override;
    bool IsReadyToSave(std::string& reason) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    virtual Rtl::Intf<IEMCompressable> CreateCompressableItem();

protected:
    // The family's run; the base fails an assertion.
    virtual Rtl::Intf<IBaseRun> InstantiateRunObject();
    virtual void DoInitializeNew() {}
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void DoGetObjectClassesToCreate(BaseRuntime::IObjectClassList* list) override;
    void PersistenceMgrChanged() override;

private:
    Rtl::Intf<ICoreAnalysis> CreateAnalysis(BaseRuntime::IObjectClass* analysisClass);
    void ClearAnalysisInfo(ICoreAnalysis* analysis);
    Rtl::Intf<IEMRoot> AddColorCompensation(IColorCompensation* cc);
    Rtl::Intf<IBaseRunProgramList> Programs();
    void UpdateDetectionFormat();
    void MakeSubsets();
    void MoveHistoryToRunLog();
    IEMList* SampleTemplateDisabler() { return FSamples.get(); }

    Rtl::Intf<IBaseRun> FRun;
    Rtl::Intf<IAnlsAndSampleInfo> FAnlsAndSampleInfo;
    Rtl::Intf<IEMList> FSamples;
    Rtl::Intf<IAnalysisTypeList> FAnalysisTypes;
    Rtl::Intf<IEMList> FAnalyses;
    Rtl::Intf<IEMList> FAcquisitionLog;
    Rtl::Intf<IEMList> FColorCompensations;
    Rtl::Intf<IEMList> FSubsets;
    Rtl::Intf<ICalculatorMgr> FCalculators;
    Rtl::Intf<IHistoricalInfo> FHistoricalInfo;
    Rtl::Intf<IExternalData> FExternalData;
    Rtl::Intf<IPolicy> FPolicy;
    Rtl::Intf<IEMRoot> FReport;
    std::string FMacroName, FMacroOwner;
    TMacroOriginal FMacroOriginal = moNoMacro;
    bool FIsInitialized = false;
};

} // namespace BaseModel
