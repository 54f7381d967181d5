#pragma once
// What a relative quantification keeps per gene: the gene info (target name, target or reference, channel or
// channel ratio, external or not, its sample positions) and their list; the small value objects handed to panes
// and reports (calibrator info, update-group info); and the data source through which an external reference
// experiment is seen, with its own subset list of the reference samples.

#include "analysis/relquant/model/impRelQuantSampleInfo.h"
#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "model/impDUDuvModel.h"
#include "model/samples/impExternalData.h"

#include <string>

namespace RelQuantModel {

struct IUpdateGroupInfo : Rtl::IInterface {
    TN_INTERFACE(IUpdateGroupInfo, "{1DAFE15A-10F0-43AF-A23A-572854625778}");
    virtual std::int32_t GetChannel() = 0;
    virtual TRelQuantDataType GetDataType() = 0;
    virtual Rtl::Intf<BaseRuntime::IIntegerList> GetSamplePositions() = 0;
    virtual std::string GetTargetName() = 0;
};

struct IRelQuantExpDataSource : Rtl::IInterface {
    TN_INTERFACE(IRelQuantExpDataSource, "{C4E2960D-92FD-45FA-8698-A7461DE33E26}");
    virtual void Initialize(BaseModel::IExperimentDataSource* source, BaseModel::ISampleSubset* subset) = 0;
};

class TGeneInfo : public BaseModel::TEMRoot, public IGeneInfo {
    TN_CLASS(TGeneInfo, BaseModel::TEMRoot, IGeneInfo)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void Constructed() override;
    Rtl::Intf<BaseModel::IChannelRatio> GetChannelRatio() override { return FChannelRatio; }
    TRelQuantDataType GetDataType() override { return FDataType; }
    bool GetExternalData() override { return FExternalData; }
    Rtl::Intf<BaseRuntime::IIntegerList> GetSamplePositions() override { return FSamplePositions; }
    std::string GetTargetName() override { return FTargetName; }
    void SetDataType(TRelQuantDataType value) override { FDataType = value; }
    void SetExternalData(bool value) override { FExternalData = value; }
    void SetTargetName(const std::string& value) override { FTargetName = value; }

    // Data type, sample positions and target name (the channel ratio and the external flag are not compared).
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<BaseModel::IChannelRatio> FChannelRatio;
    Rtl::Intf<BaseRuntime::IIntegerList> FSamplePositions;
    std::string FTargetName;
    TRelQuantDataType FDataType = dtTarget;
    bool FExternalData = false;
};

class TGeneInfoList : public BaseModel::TEMList, public IGeneInfoList {
    TN_CLASS(TGeneInfoList, BaseModel::TEMList, IGeneInfoList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<IGeneInfo> GetGeneInfo(std::int32_t index) override;
    std::int32_t AddGeneInfo(const std::string& targetName, BaseModel::IDetectionFormat* format,
                             std::int32_t numeratorIndex, TRelQuantDataType dataType, bool externalData) override;
    Rtl::Intf<IGeneInfo> FindGeneInfo(const std::string& targetName, std::int32_t numeratorIndex,
                                      TRelQuantDataType dataType, bool externalData) override;
    std::int32_t IndexOfGeneInfo(const std::string& targetName, std::int32_t numeratorIndex,
                                 TRelQuantDataType dataType, bool externalData) override;
    // By the wavelength description of the numerator channel; entries without one never match.
    std::int32_t IndexOfGeneInfo(const std::string& targetName, const std::string& numeratorName,
                                 TRelQuantDataType dataType, bool externalData) override;
};

class TUpdateGroupInfo : public Rtl::TInterfacedObject, public IUpdateGroupInfo {
    TN_CLASS(TUpdateGroupInfo, Rtl::TInterfacedObject, IUpdateGroupInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    TUpdateGroupInfo(TRelQuantDataType dataType = dtNone, std::string targetName = {}, std::int32_t channel = 0);
    std::int32_t GetChannel() override { return FChannel; }
    TRelQuantDataType GetDataType() override { return FDataType; }
    Rtl::Intf<BaseRuntime::IIntegerList> GetSamplePositions() override { return FSamplePositions; }
    std::string GetTargetName() override { return FTargetName; }

private:
    TRelQuantDataType FDataType;
    std::string FTargetName;
    std::int32_t FChannel;
    Rtl::Intf<BaseRuntime::IIntegerList> FSamplePositions;
};

class TRelQuantCalibratorInfo : public BaseModel::TEMRoot, public IRelQuantCalibratorInfo {
    TN_CLASS(TRelQuantCalibratorInfo, BaseModel::TEMRoot, IRelQuantCalibratorInfo)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    std::int32_t GetChannel() override { return FChannel; }
    std::int32_t GetCpHigh() override { return FCpHigh; }
    std::int32_t GetCpLow() override { return FCpLow; }
    bool GetIsExternal() override { return FIsExternal; }
    std::string GetSampleName() override { return FSampleName; }
    std::string GetSamplePosition() override { return FSamplePosition; }
    std::string GetTargetName() override { return FTargetName; }
    void Initialize(const std::string& samplePosition, const std::string& sampleName, const std::string& targetName,
                    std::int32_t cpHigh, std::int32_t cpLow, std::int32_t channel, bool isExternal) override;

private:
    std::string FSamplePosition, FSampleName, FTargetName;
    std::int32_t FCpLow = 0, FCpHigh = 0, FChannel = 0;
    bool FIsExternal = false;
};

// An external reference experiment as the analysis sees it: every experiment-data operation goes to the wrapped
// source, except the subsets, which are the wrapper's own ("RelQuant Samples": the chosen reference samples).
class TRelQuantExpDataSource : public BaseModel::TEMRoot,
                               public IRelQuantExpDataSource,
                               public BaseModel::IExperimentDataSource,
                               public BaseModel::IExperimentDataSourceInfo,
                               public BaseModel::IMasterListSource,
                               public BaseModel::ICalculatorMgrAware {
    TN_CLASS(TRelQuantExpDataSource, BaseModel::TEMRoot, IRelQuantExpDataSource, BaseModel::IExperimentDataSource,
             BaseModel::IExperimentDataSourceInfo, BaseModel::IMasterListSource, BaseModel::ICalculatorMgrAware)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    std::uint16_t GetClassVersion() override { return 2; }
    void BeforeDestruction() override;

    void Initialize(BaseModel::IExperimentDataSource* source, BaseModel::ISampleSubset* subset) override;
    Rtl::Intf<BaseModel::IExperimentDataSource> GetSource() { return FSource; }

    // IExperimentDataSource
    Rtl::Intf<BaseModel::IAnlsAndSampleInfo> GetAnlsAndSampleInfo() override;
    Rtl::Intf<BaseModel::IBaseRun> GetRun() override;
    Rtl::Intf<BaseStore::IEMList> GetSubsets() override { return FSubsets; }
    Rtl::Intf<BaseStore::IEMList> GetSamples() override;
    Rtl::Intf<BaseStore::IEMList> GetColorCompensations() override;
    Rtl::Intf<Rtl::IInterface> GetSelectorInfo() override;
    void AddExtData(BaseModel::IExperimentDataSource* data) override;
    Rtl::Intf<BaseModel::IExperimentDataSource> FindExtData(const std::string& name, double time) override;

    // IExperimentDataSourceInfo
    bool GetIsPersistent() override;
    double GetLastModified() override;
    std::string GetName() override;
    std::string GetUID() override;
    Rtl::Intf<BaseModel::ICalculator> GetCalculator(const std::string& name) override;
    Rtl::Intf<BaseStore::IExpModelExtension> GetModelExtension() override;
    // The reference experiment's samples: what the own subsets are loaded against.
    Rtl::Intf<BaseModel::ISampleList> GetMasterList() override;
    // The wrapped source's calculators: the analyses over the wrapper calculate with them.
    Rtl::Intf<BaseModel::ICalculatorMgr> GetCalculatorMgr() override;

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    static constexpr const char* SubsetName = "RelQuant Samples";

private:
    // An external-data source is brought in while it is wrapped and released when it no longer is.
    void Wrap(BaseModel::IExperimentDataSource* source);
    Rtl::Intf<BaseModel::IExperimentDataSource> FSource;
    Rtl::Intf<BaseStore::IEMList> FSubsets;
};

// ---- Visitors of the genes: the analysis calls BeforeVisit once, VisitData per gene (with its index and the
// pairing samples of interest) and AfterVisit once.

struct IPairingVisitor : Rtl::IInterface {
    TN_INTERFACE(IPairingVisitor, "{0E6772F0-44B8-4CC5-8D55-FFE55F5F2894}");
    virtual Rtl::Intf<BaseModel::ISampleList> GetFullSampleList() = 0;
    virtual Rtl::Intf<ITargetGroupingList> GetRef() = 0;
    virtual Rtl::Intf<ITargetGroupingList> GetRefCalib() = 0;
    virtual Rtl::Intf<ITargetGroupingList> GetTarget() = 0;
    virtual Rtl::Intf<ITargetGroupingList> GetTargetCalib() = 0;
    virtual void SetFullSampleList(BaseModel::ISampleList* value) = 0;
};

struct IResultsVisitor : Rtl::IInterface {
    TN_INTERFACE(IResultsVisitor, "{82DA16EE-8A20-448F-B853-45917EA4D24C}");
    virtual Rtl::Intf<IResultsInfoList> GetResults() = 0;
};

struct ISampleTypeVisitor : Rtl::IInterface {
    TN_INTERFACE(ISampleTypeVisitor, "{66585714-9818-41F2-B1E6-1304AC565975}");
    virtual TQuantSampleTypeArray GetSampleTypes() = 0;
    virtual std::int32_t GetChannelIndex() = 0;
    virtual void SetChannelIndex(std::int32_t value) = 0;
};

class TRelQuantDataVisitor : public Rtl::TInterfacedObject, public IRelQuantDataVisitor {
    TN_CLASS(TRelQuantDataVisitor, Rtl::TInterfacedObject, IRelQuantDataVisitor)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    void BeforeVisit(IRelQuantAnalysis*) override {}
    void VisitData(IRelQuantData*, std::int32_t, IPairingSampleInfoList*) override {}
    void AfterVisit(IRelQuantAnalysis*) override {}
};

// Sorts the unknown and calibrator samples into target and reference groupings for automatic pairing.
class TPairingVisitor : public TRelQuantDataVisitor, public IPairingVisitor {
    TN_CLASS(TPairingVisitor, TRelQuantDataVisitor, IPairingVisitor)
    TN_FORWARD_IINTERFACE(TRelQuantDataVisitor)
public:
    void BeforeVisit(IRelQuantAnalysis* analysis) override;
    // EBaseAnalysis 7178 (Warning) for a target name used as target and as reference.
    void VisitData(IRelQuantData* data, std::int32_t dataIndex, IPairingSampleInfoList* samples) override;
    Rtl::Intf<BaseModel::ISampleList> GetFullSampleList() override { return FFullSampleList; }
    Rtl::Intf<ITargetGroupingList> GetRef() override { return FRef; }
    Rtl::Intf<ITargetGroupingList> GetRefCalib() override { return FRefCalib; }
    Rtl::Intf<ITargetGroupingList> GetTarget() override { return FTarget; }
    Rtl::Intf<ITargetGroupingList> GetTargetCalib() override { return FTargetCalib; }
    void SetFullSampleList(BaseModel::ISampleList* value) override { FFullSampleList = value; }

private:
    Rtl::Intf<ITargetGroupingList> FRef, FRefCalib, FTarget, FTargetCalib;
    Rtl::Intf<BaseModel::ISampleList> FFullSampleList;
};

// Lists Cp, call and concentration state of the replicates of pairing samples; results accumulate over visits.
class TResultVisitor : public TRelQuantDataVisitor, public IResultsVisitor {
    TN_CLASS(TResultVisitor, TRelQuantDataVisitor, IResultsVisitor)
    TN_FORWARD_IINTERFACE(TRelQuantDataVisitor)
public:
    void BeforeVisit(IRelQuantAnalysis* analysis) override;
    void VisitData(IRelQuantData* data, std::int32_t dataIndex, IPairingSampleInfoList* samples) override;
    Rtl::Intf<IResultsInfoList> GetResults() override { return FResults; }
    QuantModel::TQuantStatMethod GetStatMethod() const { return FStatMethod; }
    void SetStatMethod(QuantModel::TQuantStatMethod value) { FStatMethod = value; }

private:
    QuantModel::TQuantStatMethod FStatMethod = QuantModel::qsMean;
    Rtl::Intf<IResultsInfoList> FResults;
};

// The quantification sample type of every sample position for one channel (qsNegative where unmeasured).
class TSampleTypeVisitor : public TRelQuantDataVisitor, public ISampleTypeVisitor {
    TN_CLASS(TSampleTypeVisitor, TRelQuantDataVisitor, ISampleTypeVisitor)
    TN_FORWARD_IINTERFACE(TRelQuantDataVisitor)
public:
    void BeforeVisit(IRelQuantAnalysis* analysis) override;
    void VisitData(IRelQuantData* data, std::int32_t dataIndex, IPairingSampleInfoList* samples) override;
    TQuantSampleTypeArray GetSampleTypes() override { return FSampleTypes; }
    std::int32_t GetChannelIndex() override { return FChannelIndex; }
    void SetChannelIndex(std::int32_t value) override { FChannelIndex = value; }

private:
    TQuantSampleTypeArray FSampleTypes;
    std::int32_t FChannelIndex = 0;
};

// ---- Result groups: a calibrator result with the unknown results normalised by it; the container holds the
// groups and a flat list of all results in display order.

struct IRelQuantResultGroup : Rtl::IInterface {
    TN_INTERFACE(IRelQuantResultGroup, "{3A9BC0A1-D017-43B7-BB14-89DF85D5CDC3}");
    virtual Rtl::Intf<IRelQuantCalibratorResult> GetCalibrator() = 0;
    virtual Rtl::Intf<IRelQuantResultList> GetUnknowns() = 0;
    // EBaseAnalysis 7182 (Warning) for a pairing of other calibrators, 7183 (Warning) for one without analysis.
    virtual Rtl::Intf<IRelQuantResultList> AddPairing(IRelQuantPairing* pairing) = 0;
    virtual void Calculate() = 0;
    virtual void ClearCalculations() = 0;
    virtual bool PairingBelongs(IRelQuantPairing* pairing) = 0;
    virtual void DeletePairing(IRelQuantPairing* pairing) = 0;
};

struct IRelQuantResultContainerTestAccess : Rtl::IInterface {
    TN_INTERFACE(IRelQuantResultContainerTestAccess, "{EF805708-E0D6-41A9-8260-44AE952959C7}");
    virtual Rtl::Intf<BaseStore::IEMList> GetGroups() = 0;
};

class TRelQuantResultGroup : public BaseModel::TEMRoot, public IRelQuantResultGroup {
    TN_CLASS(TRelQuantResultGroup, BaseModel::TEMRoot, IRelQuantResultGroup)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void Constructed() override;
    Rtl::Intf<IRelQuantCalibratorResult> GetCalibrator() override { return FCalibrator; }
    Rtl::Intf<IRelQuantResultList> GetUnknowns() override { return FUnknowns; }
    Rtl::Intf<IRelQuantResultList> AddPairing(IRelQuantPairing* pairing) override;
    void Calculate() override;
    void ClearCalculations() override;
    bool PairingBelongs(IRelQuantPairing* pairing) override;
    void DeletePairing(IRelQuantPairing* pairing) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<IRelQuantCalibratorResult> FCalibrator;
    Rtl::Intf<IRelQuantResultList> FUnknowns;
};

class TRelQuantResultContainer : public BaseModel::TEMRoot,
                                 public IRelQuantResultContainer,
                                 public IRelQuantResultContainerTestAccess {
    TN_CLASS(TRelQuantResultContainer, BaseModel::TEMRoot, IRelQuantResultContainer, IRelQuantResultContainerTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void Constructed() override;
    Rtl::Intf<IRelQuantResultList> GetList() override { return FList; }
    Rtl::Intf<IRelQuantResultList> AddPairing(IRelQuantPairing* pairing, bool flag) override;
    void Calculate() override;
    void ClearCalculations() override;
    void DeletePairing(IRelQuantPairing* pairing) override;
    void PairingCalibratorChanged(IRelQuantPairing* pairing) override;
    Rtl::Intf<BaseStore::IEMList> GetGroups() override { return FGroups; }
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // Uncalibrated results first (a later group before an earlier one), then each calibrator with its unknowns.
    void UpdateList(bool flag);

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<IRelQuantResultGroup> GroupOf(IRelQuantPairing* pairing);
    Rtl::Intf<IRelQuantResultList> FList;
    Rtl::Intf<BaseStore::IEMList> FGroups;
};

} // namespace RelQuantModel
