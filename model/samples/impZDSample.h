#pragma once
// Samples and the sample list: a sample is one tube, capillary or well of an experiment, with its container
// position, the text of that position, notes, a mark for an empty position, its targets and its acquisitions.
// The list finds samples by position: by binary search while its positions are known to ascend, else by a
// linear scan.

#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace BaseModel {

TN_DECLARE_NELKO_EXCEPTION(ESample, EEMException, 1000);
TN_DECLARE_NELKO_EXCEPTION(EInvalidName, ESample, 1056);

enum TSampleListSortOrder : std::int16_t { ssoRowCol = 0, ssoColRow = 1 };

// What owns samples (the sample list).
struct ISampleEditor : Rtl::IInterface {
    TN_INTERFACE(ISampleEditor, "{8C1E2F40-5A6B-4C7D-9E8F-0A1B2C3D4E50}");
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
    Rtl::Intf<ISampleEditor> GetSampleList() { return FSampleList; }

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
    Rtl::Intf<ISampleEditor> FSampleList;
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
};

namespace impZDSample {
// EEMException 1055 unless the counts are equal.
void ValidateSampleCounts(std::int32_t templateCount, std::int32_t experimentCount);
} // namespace impZDSample

} // namespace BaseModel
