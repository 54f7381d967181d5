#pragma once
// Samples and the sample list: a sample is one tube, capillary or well of an experiment, with its container
// position, the text of that position, notes, a mark for an empty position, its targets and its acquisitions.
// The list finds samples by position: by binary search while its positions are known to ascend, else by a
// linear scan.

#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"
#include "platform/rtl/Owned.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BaseModel {

TN_DECLARE_NELKO_EXCEPTION(ESample, EEMException, 1000);
TN_DECLARE_NELKO_EXCEPTION(EInvalidName, ESample, 1056);

enum TSampleListSortOrder : std::int16_t { ssoRowCol = 0, ssoColRow = 1 };

struct IExperimentDataSource;
struct IDetectionFormat;
struct IEMIntegerSet;

// What owns samples (the sample list). The older sample editor that experiments of class version 4 and before
// stored under "Samples" answers the operations below; the plain sample list does not offer them (their
// defaults raise EEMException 1049).
struct ISampleEditor : Rtl::IInterface {
    TN_INTERFACE(ISampleEditor, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E50}");
    virtual void ClearSummaryInfo();
    // A new sample of the editor's sample class, initialised for the editor but not added to it.
    virtual Rtl::Intf<IEMRoot> CreateSample();
    virtual Rtl::Intf<IDetectionFormat> GetDetectionFormat();
    virtual std::string GetChemistryTag();
    virtual std::string GetColorCompID();
    virtual std::string GetContainerId();
    virtual std::string GetLotNo();
    // The editor's sample modules (one per analysis kind); nil when it has none.
    virtual Rtl::Intf<IEMList> GetSampleModules();
    // Every sample gets a target for every active channel of the format.
    virtual void InitDetectionFormat(IDetectionFormat* format);
    virtual void SetChemistryTag(const std::string& value);
    virtual void SetColorCompId(const std::string& value);
    virtual void SetContainerId(const std::string& value);
    // Whether the format changed.
    virtual bool SetDetectionFormat(IDetectionFormat* format);
    virtual void SetLotNo(const std::string& value);
    // The 1-based numbers of the active channels for which the samples have targets.
    virtual Rtl::Intf<IEMIntegerSet> GetSelectedChannels();
    // The experiment whose data the editor belongs to (set through IExpDataAware); nil when none.
    virtual Rtl::Intf<IExperimentDataSource> GetExpData();
};

struct IEMSamplePosition : Rtl::IInterface {
    TN_INTERFACE(IEMSamplePosition, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E51}");
    virtual std::string GetName() = 0;
    virtual std::string GetPosAsStr() = 0;
    virtual std::int32_t GetPosition() = 0;
};

struct IEMOrderedSamplePosition : IEMSamplePosition {
    TN_INTERFACE(IEMOrderedSamplePosition, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E52}");
    virtual std::int32_t Order(TSampleListSortOrder sortOrder) = 0;
};

// A sample (its name through IEMNamedObject of the same object).
struct IEMSample : Rtl::IInterface {
    TN_INTERFACE(IEMSample, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E53}");
    virtual void ClearSummaryInfo() = 0;
    virtual bool GetEmptyPosition() = 0;
    virtual std::uint8_t GetFirstRunError() = 0;
    virtual std::string GetMatchingValue() = 0;
    virtual std::vector<double> GetMaxTempChange() = 0;
    virtual std::string GetNotes() = 0;
    virtual std::string GetPosAsStr() = 0;
    virtual std::int32_t GetPosition() = 0;
    virtual std::int32_t GetReplicateOf() = 0;
    virtual std::int32_t GetRunErrorCount() = 0;
    virtual Rtl::Intf<IEMList> GetSampleTargets() = 0;
    virtual bool NameOK(const std::string& name, std::string& message) = 0;
    virtual std::int32_t Order(TSampleListSortOrder sortOrder) = 0;
    virtual void SetEmptyPosition(bool value) = 0;
    virtual void SetNotes(const std::string& value) = 0;
    virtual void SetPosAsStr(const std::string& value) = 0;
    virtual void SetPosition(std::int32_t value) = 0;
    virtual Rtl::Intf<IEMList> _Acquisitions() = 0;
};

struct ISamplePosList : Rtl::IInterface {
    TN_INTERFACE(ISamplePosList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E54}");
    virtual Rtl::Intf<IEMSamplePosition> GetPosItem(std::int32_t index) = 0;
    virtual std::int32_t IndexOfPosition(std::int32_t position) = 0;
    // The number of items (the list's own count).
    virtual std::int32_t GetCount() = 0;
};

// The samples of one experiment (the list operations through IEMList of the same object).
struct ISampleList : Rtl::IInterface {
    TN_INTERFACE(ISampleList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E55}");
    virtual std::vector<std::int32_t> GetSamplePositions() = 0;
    virtual std::int32_t IndexOfPosition(std::int32_t position) = 0;
    virtual Rtl::Intf<IEMSample> GetByPosition(std::int32_t position) = 0;
    // (IEMList::GetItems of the same object answers the model object; C++ cannot overload by result.)
    virtual Rtl::Intf<IEMSample> GetSampleItems(std::int32_t index) = 0;
    virtual Rtl::Intf<IEMSample> GetByPositionAsStr(const std::string& text) = 0;
    virtual std::int32_t MaxNameLength() = 0;
    virtual void SetSampleItems(std::int32_t index, IEMSample* sample) = 0;
};

// A comparer handed out (as the opaque pointer of IEMComparable::GetComparisonMethod) by samples: -1, 0 or 1.
struct TSampleItemComparer {
    virtual ~TSampleItemComparer() = default;
    virtual int Compare(Rtl::IInterface* a, Rtl::IInterface* b) = 0;
};

class TSamplePositionComparableHelper;

class TEMSample : public TEMNamedObject,
                  public IEMSample,
                  public IEMOrderedSamplePosition,
                  public IEMComparable {
    TN_CLASS(TEMSample, TEMNamedObject, IEMSample, IEMOrderedSamplePosition, IEMSamplePosition, IEMComparable)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    static std::uint16_t StaticClassVersion() { return 2; }
    // Name, Notes, Position, PosAsStr, EmptyPosition.
    static const Rtl::TPropertyTable& PublishedProperties();
    static constexpr std::uint32_t TemplateStreamOption = 16;

    TEMSample();
    ~TEMSample() override;
    void Constructed() override;

    // IEMSample
    void ClearSummaryInfo() override;
    bool GetEmptyPosition() override { return FEmptyPosition; }
    std::uint8_t GetFirstRunError() override { return FFirstRunError; }
    std::string GetMatchingValue() override { return {}; }
    std::vector<double> GetMaxTempChange() override { return FMaxTempChange; }
    std::string GetNotes() override { return FNotes; }
    std::string GetPosAsStr() override { return FPosAsStr; }
    std::int32_t GetPosition() override { return FPosition; }
    std::int32_t GetReplicateOf() override { return FReplicateOf; }
    std::int32_t GetRunErrorCount() override { return FRunErrorCount; }
    Rtl::Intf<IEMList> GetSampleTargets() override { return FSampleTargets; }
    bool NameOK(const std::string& name, std::string& message) override;
    std::int32_t Order(TSampleListSortOrder sortOrder) override;
    void SetEmptyPosition(bool value) override;
    void SetNotes(const std::string& value) override;
    void SetPosAsStr(const std::string& value) override;
    void SetPosition(std::int32_t value) override;
    Rtl::Intf<IEMList> _Acquisitions() override { return FAcquisitions; }
    std::string GetName() override { return TEMNamedObject::GetName(); }

    // IEMComparable (through the helper)
    std::int16_t GetComparableCounts(const std::string& name) override;
    void* GetComparisonMethod(const std::string& name, std::int16_t index) override;

    const std::vector<std::int32_t>& AcquisitionCounts() const { return FAcquisitionCounts; }
    // Entry i holds acquisitions; an index outside the counts raises ERangeError.
    bool GetHasAcquisitions(std::int32_t index);
    // The stored summary information (an instrument family sets it after a run).
    void SetSummaryInfo(std::int32_t runErrorCount, std::uint8_t firstRunError, std::vector<std::int32_t> acqCounts,
                        std::vector<double> maxTempChange);
    Rtl::Intf<ISampleEditor> GetSampleList() { return Rtl::Intf<ISampleEditor>(FSampleList); }

    virtual void AssignSimplePropsTo(IEMSample* target);
    // A new acquisition for the acquisition list's rebuild from a compressed table.
    virtual Rtl::Intf<IEMRoot> CreateCompressableItem();
    virtual void UpdateEmptyPositionSampleName();

    void Assign(Rtl::TPersistent* source) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void ApplyDefault() override;
    void ClearModified() override;
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    std::string GetSummaryRoot() override { return "Sample"; }
    Rtl::Intf<IEMRoot> GetOwner() override;
    void SetOwner(IEMRoot* owner) override;
    void DoSetName(const std::string& value) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    Rtl::Intf<IEMList> FAcquisitions;
    bool FEmptyPosition = false;
    std::string FNotes;
    // The list that holds the sample (not counted: the list holds the sample, and it lets go of it, which clears
    // this, when it removes the sample or goes).
    ISampleEditor* FSampleList = nullptr;
    std::int32_t FReplicateOf = 0;
    Rtl::Intf<IEMList> FSampleTargets;
    std::int32_t FRunErrorCount = 0;
    std::uint8_t FFirstRunError = 0;
    std::vector<std::int32_t> FAcquisitionCounts;
    std::vector<double> FMaxTempChange;
    std::string FPosAsStr;
    std::int32_t FPosition = -1;
    std::unique_ptr<TSamplePositionComparableHelper> FComparable;
};

class TSampleList : public TEMList, public ISampleList, public ISamplePosList, public ISampleEditor {
    TN_CLASS(TSampleList, TEMList, ISampleList, ISamplePosList, ISampleEditor)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    void Constructed() override;
    void Assign(Rtl::TPersistent* source) override;
    void ApplyDefault() override;
    std::string GetSummaryRoot() override { return "Samples"; }
    std::int32_t Add(IEMRoot* item, bool notify = true) override;
    void Insert(std::int32_t index, IEMRoot* item) override;
    void Move(std::int32_t from, std::int32_t to) override;

    std::vector<std::int32_t> GetSamplePositions() override;
    std::int32_t IndexOfPosition(std::int32_t position) override;
    Rtl::Intf<IEMSample> GetByPosition(std::int32_t position) override;
    Rtl::Intf<IEMSample> GetSampleItems(std::int32_t index) override;
    Rtl::Intf<IEMSample> GetByPositionAsStr(const std::string& text) override;
    std::int32_t MaxNameLength() override { return 25; }
    void SetSampleItems(std::int32_t index, IEMSample* sample) override;
    Rtl::Intf<IEMSamplePosition> GetPosItem(std::int32_t index) override;
    std::int32_t GetCount() override { return TEMList::GetCount(); }

    bool IsSorted() const { return FPositionSorted; }

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;
    void CheckSortedState(std::int32_t index);

private:
    Rtl::Intf<IEMSample> SampleAt(std::int32_t index);
    bool FPositionSorted = true;
};

// Any objects that offer IEMSamplePosition.
class TSamplePosList : public TEMList, public ISamplePosList {
    TN_CLASS(TSamplePosList, TEMList, ISamplePosList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Rtl::Intf<IEMSamplePosition> GetPosItem(std::int32_t index) override;
    std::int32_t IndexOfPosition(std::int32_t position) override;
    std::int32_t GetCount() override { return TEMList::GetCount(); }
};

// ---- Subsets

TN_DECLARE_NELKO_EXCEPTION(ESubsetName, EEMException, 1000);

// What gives subsets the experiment's sample list while they load (the experiment).
struct IMasterListSource : Rtl::IInterface {
    TN_INTERFACE(IMasterListSource, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E56}");
    virtual Rtl::Intf<ISampleList> GetMasterList() = 0;
};

// A named selection of the experiment's samples (the name through IEMNamedObject of the same object).
struct ISampleSubset : Rtl::IInterface {
    TN_INTERFACE(ISampleSubset, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E57}");
    virtual Rtl::Intf<IEMSample> AddSample(std::int32_t position, bool notify) = 0;
    virtual void AssignSamplePositionSet(BaseRuntime::TIntegerSet* positions, bool notify) = 0;
    virtual void AssignSamples(ISampleList* list) = 0;
    virtual bool HasPosition(std::int32_t position) = 0;
    virtual bool GetForAnalysis() = 0;
    virtual bool GetForReport() = 0;
    virtual std::uint16_t GetID() = 0;
    virtual std::int32_t GetMasterCount() = 0;
    virtual Rtl::Intf<ISampleList> GetMasterList() = 0;
    virtual Rtl::Intf<ISampleList> GetSampleList() = 0;
    virtual bool GetUseAllSamples() = 0;
    virtual void GetSamplePositions(BaseRuntime::TIntegerSet* positions) = 0;
    virtual Rtl::Intf<IEMSample> RemoveSample(std::int32_t position) = 0;
    virtual void SetForAnalysis(bool value) = 0;
    virtual void SetForReport(bool value) = 0;
    virtual void SetID(std::uint16_t value) = 0;
    virtual void SetMasterList(ISampleList* list) = 0;
    virtual void SetUseAllSamples(bool value) = 0;
};

// The experiment's subsets; item 0 is the default subset (the list operations through IEMList).
struct ISampleSubsetList : Rtl::IInterface {
    TN_INTERFACE(ISampleSubsetList, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E58}");
    virtual Rtl::Intf<ISampleSubset> AddNewItem(const std::string& name, bool forAnalysis, bool forReport,
                                                bool notify) = 0;
    virtual Rtl::Intf<ISampleSubset> AddSubset(ISampleSubset* subset, std::string& message) = 0;
    virtual bool CanAddNewItem(std::string& message) = 0;
    virtual bool CanAddNewItem() = 0;
    virtual Rtl::Intf<ISampleSubset> CreateDefaultSubset(ISampleList* masterList, const std::string& name) = 0;
    virtual std::string EnsureUniqueSubsetName(const std::string& name) = 0;
    virtual Rtl::Intf<ISampleSubset> GetDefaultSubset() = 0;
    virtual Rtl::Intf<ISampleSubset> GetSubsets(std::int32_t index) = 0;
    virtual std::string MakeUniqueSubsetName(const std::string& base) = 0;
    virtual std::int32_t MaxNameLength() = 0;
    virtual std::int32_t MaxSubsetCount() = 0;
    virtual std::string SubsetsContaining(std::int32_t position) = 0;
};

class TSampleSubset : public TEMNamedObject, public ISampleSubset {
    TN_CLASS(TSampleSubset, TEMNamedObject, ISampleSubset)
    TN_FORWARD_IINTERFACE(TEMNamedObject)
public:
    ~TSampleSubset() override;
    void Constructed() override;

    Rtl::Intf<IEMSample> AddSample(std::int32_t position, bool notify) override;
    void AssignSamplePositionSet(BaseRuntime::TIntegerSet* positions, bool notify) override;
    void AssignSamples(ISampleList* list) override;
    bool HasPosition(std::int32_t position) override;
    bool GetForAnalysis() override { return FForAnalysis; }
    bool GetForReport() override { return FForReport; }
    std::uint16_t GetID() override { return FSubsetID; }
    std::int32_t GetMasterCount() override;
    Rtl::Intf<ISampleList> GetMasterList() override { return FMasterList; }
    Rtl::Intf<ISampleList> GetSampleList() override { return FSampleList; }
    bool GetUseAllSamples() override { return FUseAllSamples; }
    void GetSamplePositions(BaseRuntime::TIntegerSet* positions) override;
    Rtl::Intf<IEMSample> RemoveSample(std::int32_t position) override;
    void SetForAnalysis(bool value) override;
    void SetForReport(bool value) override;
    void SetID(std::uint16_t value) override;
    void SetMasterList(ISampleList* list) override;
    void SetUseAllSamples(bool value) override;

    void SetName(const std::string& value) override;
    void Assign(Rtl::TPersistent* source) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void SaveSummary(TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    std::string GetSummaryRoot() override { return "Subset"; }

    bool HasPendingPositions() const { return static_cast<bool>(FPendingPositions); }
    // The list that holds the subset (not counted: the list holds the subset).
    Rtl::Intf<IEMRoot> GetOwner() override { return FOwner; }
    void SetOwner(IEMRoot* owner) override { FOwner = owner; }
    void HandleMasterModified(Rtl::TObject* sender, IEMRoot* target, const std::string& propertyName,
                              TModificationType type);

protected:
    void DoClear(bool notify, bool deep) override;

private:
    void InitForAllSampleUse();
    void DetachFromMaster();
    IEMList* Members();

    Rtl::TOwned<BaseRuntime::TIntegerSet> FPendingPositions;
    bool FForAnalysis = false;
    bool FForReport = false;
    std::uint16_t FSubsetID = 0;
    Rtl::Intf<ISampleList> FMasterList;
    Rtl::Intf<ISampleList> FSampleList;
    bool FUseAllSamples = false;
    IEMRoot* FOwner = nullptr;
};

class TSampleSubsetList : public TEMList, public ISampleSubsetList {
    TN_CLASS(TSampleSubsetList, TEMList, ISampleSubsetList)
    TN_FORWARD_IINTERFACE(TEMList)
public:
    Rtl::Intf<ISampleSubset> AddNewItem(const std::string& name, bool forAnalysis, bool forReport,
                                        bool notify) override;
    Rtl::Intf<ISampleSubset> AddSubset(ISampleSubset* subset, std::string& message) override;
    bool CanAddNewItem(std::string& message) override;
    bool CanAddNewItem() override;
    Rtl::Intf<ISampleSubset> CreateDefaultSubset(ISampleList* masterList, const std::string& name) override;
    std::string EnsureUniqueSubsetName(const std::string& name) override;
    Rtl::Intf<ISampleSubset> GetDefaultSubset() override;
    Rtl::Intf<ISampleSubset> GetSubsets(std::int32_t index) override;
    std::string MakeUniqueSubsetName(const std::string& base) override;
    std::int32_t MaxNameLength() override { return 25; }
    std::int32_t MaxSubsetCount() override { return 255; }
    std::string SubsetsContaining(std::int32_t position) override;

    void Assign(Rtl::TPersistent* source) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void AfterApplyTemplate(IEMTemplate* aTemplate) override;
    void BeforeApplyTemplate(IEMTemplate* aTemplate) override;
    std::string GetSummaryRoot() override { return "Subsets"; }
    void Delete(std::int32_t index, bool notify = true) override;
    // Refuses a new name of a subset of the list before it is stored (1070, 1071, 1072).
    void CheckRename(IEMRoot* subset, const std::string& name);

protected:
    void DoModified(IEMRoot* target, const std::string& propertyName, TModificationType type) override;

private:
    std::uint16_t FindNewID();
    std::int32_t IndexOfSubsetName(const std::string& name, IEMRoot* except = nullptr);
    bool FAssigning = false;
};

namespace impZDSample {
// EEMException 1055 unless the counts are equal.
void ValidateSampleCounts(std::int32_t templateCount, std::int32_t experimentCount);
} // namespace impZDSample

} // namespace BaseModel
