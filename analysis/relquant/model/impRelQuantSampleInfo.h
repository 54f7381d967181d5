/*
 * Links a result back to the samples it came from. A pairing sample info holds plain numbers and
 * can be streamed, while a sample info holds references to the sample and its gene data;
 * TRelQuantSampleInfoList makes the second from the first by following a result to its pairing
 * lists and their replicate positions. The groupings arrange pairing infos under target and sample
 * names and create their inner lists on demand. List classes give typed access to general base
 * lists, and the value objects take their data in the constructor.
 */
#pragma once
// How pairings, results, panes and reports refer to samples: pairing sample infos (base position of a replicate
// group, gene data index, channel index) and their list, sample infos (a relative-quantification sample with its
// gene data) in a sorted list, the groupings target name -> sample name -> pairing sample infos, negative-control
// infos, and the small value objects of per-target Cps and per-replicate results.

#include "analysis/relquant/model/intRelQuantAnalysis.h"
#include "model/impDUDuvModel.h"
#include "model/intDUDuvModel.h"

#include <string>

namespace RelQuantModel {

struct ISampleGroupingList;

// Inner level of the groupings: one sample name with the pairing sample infos that belong to it.
// Initialize gives it the name that FindSampleGrouping compares, so call it before relying on a
// lookup.
struct ISampleGrouping : Rtl::IInterface {
    TN_INTERFACE(ISampleGrouping, "{9C9B4E91-95B5-4487-88DE-16DEB42E0098}");
    // Returns the grouping's own list, so whatever a caller adds is there for the next caller.
    virtual Rtl::Intf<IPairingSampleInfoList> GetSampleLocations() = 0;
    virtual std::string GetSampleName() = 0;
    virtual void Initialize(const std::string& name) = 0;
};

struct ISampleGroupingList : Rtl::IInterface {
    TN_INTERFACE(ISampleGroupingList, "{80E99D6F-D4CB-4319-A373-82462B34C713}");
    // Null when the item at the index is not a sample grouping.
    virtual Rtl::Intf<ISampleGrouping> GetSampleGrouping(std::int32_t index) = 0;
    // Exact names: "calibrator" is not "Calibrator".
    virtual Rtl::Intf<ISampleGrouping> FindSampleGrouping(const std::string& name) = 0;
};

// Outer level of the groupings: one target name with a list of sample groupings. To reach the
// pairing infos, find the target, then the sample in its groupings, then take the sample
// locations.
struct ITargetGrouping : Rtl::IInterface {
    TN_INTERFACE(ITargetGrouping, "{FD2EAAF6-700D-47CE-BDEC-778AB461539E}");
    virtual Rtl::Intf<ISampleGroupingList> GetSampleGroupings() = 0;
    virtual std::string GetTargetName() = 0;
    virtual void Initialize(const std::string& name) = 0;
};

// Entry point of the groupings, searched by target name.
struct ITargetGroupingList : Rtl::IInterface {
    TN_INTERFACE(ITargetGroupingList, "{4FB4917E-9C20-48B0-894E-9533C87E01DC}");
    virtual Rtl::Intf<ITargetGrouping> GetTargetGrouping(std::int32_t index) = 0;
    virtual std::int32_t IndexOfTargetName(const std::string& name) = 0;
    // Null where IndexOfTargetName gives -1; a missing target is not created.
    virtual Rtl::Intf<ITargetGrouping> FindTargetGrouping(const std::string& name) = 0;
};

// The Cps gathered for one target of one gene data entry. There is no method for adding: callers
// add to the list that GetCps returns.
struct ITargetInfo : Rtl::IInterface {
    TN_INTERFACE(ITargetInfo, "{5484F053-F089-42AB-BA1E-80895616F6E1}");
    virtual Rtl::Intf<BaseModel::IDoubleList> GetCps() = 0;
    virtual std::int32_t GetDataIndex() = 0;
    virtual std::string GetTarget() = 0;
};

// One replicate's outcome, with getters only. A changed outcome needs a new object, put in place
// with SetItems of the list.
struct IResultsInfo : Rtl::IInterface {
    TN_INTERFACE(IResultsInfo, "{13D40F5C-6605-46BF-8024-6DF5D3353DA3}");
    virtual AnalysisModel::TPCRDetectorCall GetCall() = 0;
    virtual QuantModel::TConcentrationState GetConcentrationState() = 0;
    virtual double GetCp() = 0;
    virtual std::int32_t GetDataIndex() = 0;
    virtual std::int32_t GetPosition() = 0;
    virtual std::string GetTarget() = 0;
};

// Typed view of an interface list; it declares no count or add method, so those come from the base
// list class.
struct IResultsInfoList : Rtl::IInterface {
    TN_INTERFACE(IResultsInfoList, "{0F11C676-81AA-433B-A1DA-0E1DB2D63061}");
    virtual Rtl::Intf<IResultsInfo> GetItems(std::int32_t index) = 0;
    virtual void SetItems(std::int32_t index, IResultsInfo* item) = 0;
};

// ---- Pairing sample infos

class TPairingSampleInfo : public BaseModel::TEMRoot, public IPairingSampleInfo {
    // Refers to samples by number instead of by pointer, which lets a pairing be saved and loaded
    // without the samples themselves. The numbers get their meaning from the analysis whose gene
    // data list they index.
    TN_CLASS(TPairingSampleInfo, BaseModel::TEMRoot, IPairingSampleInfo)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    std::int32_t GetBasePosition() override { return FBasePosition; }
    std::int32_t GetChannelIndex() override { return FChannelIndex; }
    std::int32_t GetDataIndex() override { return FDataIndex; }
    // Sets all three values together; Assign uses it as well, so a new field has to be added here
    // and in both stream methods.
    void Initialize(std::int32_t basePosition, std::int32_t dataIndex, std::int32_t channelIndex) override;
    void SetChannelIndex(std::int32_t value) override { FChannelIndex = value; }
    // The data index is half of the list's key. The test for duplicates runs in AddSampleInfo, not
    // when the index is changed here.
    void SetDataIndex(std::int32_t value) override { FDataIndex = value; }

    void Assign(Rtl::TPersistent* source) override;
    // Same base position and data index; the channel index is not compared.
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // First position of the replicate group; the other positions are not stored but asked from the
    // gene data when needed.
    std::int32_t FBasePosition = 0;
    // Index into the analysis's gene data list, so it has to follow when entries there move.
    std::int32_t FDataIndex = 0;
    std::int32_t FChannelIndex = 0;
};

// Holds at most one info per base position and data index as far as AddSampleInfo is used for
// adding.
class TPairingSampleInfoList : public BaseModel::TEMList, public IPairingSampleInfoList {
    TN_CLASS(TPairingSampleInfoList, BaseModel::TEMList, IPairingSampleInfoList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<IPairingSampleInfo> GetPairingSampleInfo(std::int32_t index) override;
    // Returns what the base list's Add returns. Throws EBaseAnalysis 7181 as a warning, and adds
    // nothing, when the pair is there already.
    std::int32_t AddSampleInfo(std::int32_t basePosition, std::int32_t dataIndex, std::int32_t channelIndex) override;
    std::int32_t IndexOfSampleInfo(std::int32_t basePosition, std::int32_t dataIndex) override;
};

// ---- Sample infos

class TRelQuantSampleInfo : public BaseModel::TEMRoot, public IRelQuantSampleInfo {
    // Joins a sample with its gene data and answers questions about both. Until Initialize has run
    // the references are null and the getters give empty text, 0 or an invalid type.
    TN_CLASS(TRelQuantSampleInfo, BaseModel::TEMRoot, IRelQuantSampleInfo)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    std::string GetChannelRatio() override;
    TRQSampleType GetCombinedType() override;
    double GetCp() override;
    Rtl::Intf<IRelQuantData> GetData() override { return FData; }
    std::int32_t GetDataIndex() override { return FDataIndex; }
    std::string GetName() override;
    std::string GetPosAsStr() override;
    Rtl::Intf<IRelQuantSample> GetSample() override { return FSample; }
    std::string GetSampleType() override;
    std::string GetTargetName() override;
    TRelQuantDataType GetTargetType() override;
    // Takes references to data and sample and records the sort keys. Calling it again on an info
    // already in a sorted list would change the keys without moving the item.
    void Initialize(IRelQuantData* data, IRelQuantSample* sample, std::int32_t dataIndex) override;
    // The quantification sample's position; -1 without one.
    std::int32_t QuantPosition();

private:
    // Gives the list's comparer access to the sort keys.
    friend class TRelQuantSampleInfoList;
    // Null when there is no sample; the getters rely on this to avoid testing FSample themselves.
    Rtl::Intf<QuantModel::IQuantAnalysisSample> Quant();
    Rtl::Intf<IRelQuantData> FData;
    Rtl::Intf<IRelQuantSample> FSample;
    std::int32_t FDataIndex = 0;
    // The list's sort keys, taken when the info is initialised (a list is made again when its genes change).
    std::string FSortChannel;
    // Starts at the value QuantPosition gives when there is no quantification sample.
    std::int32_t FSortPosition = -1;
};

// Sorted by channel-ratio text without regard to case, then by the quantification sample's position.
class TRelQuantSampleInfoList : public BaseModel::TEMList, public IRelQuantSampleInfoList {
    TN_CLASS(TRelQuantSampleInfoList, BaseModel::TEMList, IRelQuantSampleInfoList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    // Sorting is set up here and not in a constructor, after the base class has done its own part.
    void AfterConstruction() override;
    // Null when the item is of another kind.
    Rtl::Intf<IRelQuantSampleInfo> GetSampleInfo(std::int32_t index) override;
    // The samples behind an unknown result (calibrator references, calibrator targets, targets, references) or
    // a calibrator result (calibrator targets, calibrator references), each replicate once.
    void AddResult(IRelQuantResult* result) override;
    // Adds without looking for an existing entry; call IndexOfInfo first where repeats matter, as
    // AddSamplesOf does.
    void AddSample(IRelQuantSample* sample, IRelQuantData* data, std::int32_t dataIndex) override;
    // Only sample infos are looked for.
    std::int32_t IndexOf(BaseStore::IEMRoot* item) override;
    // Finds an entry by the identity of sample and gene data; -1 when absent.
    std::int32_t IndexOfInfo(IRelQuantSample* sample, IRelQuantData* data);

private:
    // Returns -1, 0 or 1. The result 0 does not mean the same sample, just the same channel text
    // and position.
    std::int32_t HandleCompare(const void* a, const void* b);
    // Does nothing when the analysis, its gene data or the list is null, so AddResult can pass on
    // what it gets without tests of its own.
    void AddSamplesOf(IRelQuantAnalysis* analysis, IPairingSampleInfoList* infos);
};

// ---- Groupings

class TSampleGrouping : public BaseModel::TEMRoot, public ISampleGrouping {
    // Pairs one sample name with its pairing sample infos.
    TN_CLASS(TSampleGrouping, BaseModel::TEMRoot, ISampleGrouping)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    // Made on first access.
    Rtl::Intf<IPairingSampleInfoList> GetSampleLocations() override;
    std::string GetSampleName() override { return FSampleName; }
    // Changes the name only; locations collected earlier stay.
    void Initialize(const std::string& name) override { FSampleName = name; }

private:
    std::string FSampleName;
    // Null until GetSampleLocations is first called, so read it through that method.
    Rtl::Intf<IPairingSampleInfoList> FSampleLocations;
};

// Looks names up one by one from the start, so with two groupings of the same name the first is
// found.
class TSampleGroupingList : public BaseModel::TEMList, public ISampleGroupingList {
    TN_CLASS(TSampleGroupingList, BaseModel::TEMList, ISampleGroupingList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<ISampleGrouping> GetSampleGrouping(std::int32_t index) override;
    Rtl::Intf<ISampleGrouping> FindSampleGrouping(const std::string& name) override;
};

class TTargetGrouping : public BaseModel::TEMRoot, public ITargetGrouping {
    // Same build as the sample grouping, with sample groupings in place of pairing infos.
    TN_CLASS(TTargetGrouping, BaseModel::TEMRoot, ITargetGrouping)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    // Made on first access.
    Rtl::Intf<ISampleGroupingList> GetSampleGroupings() override;
    std::string GetTargetName() override { return FTargetName; }
    void Initialize(const std::string& name) override { FTargetName = name; }

private:
    std::string FTargetName;
    // Null until GetSampleGroupings is first called, which creates the list with this object as
    // owner.
    Rtl::Intf<ISampleGroupingList> FSampleGroupings;
};

// FindTargetGrouping rests on IndexOfTargetName, so both follow the same rule for matching names.
class TTargetGroupingList : public BaseModel::TEMList, public ITargetGroupingList {
    TN_CLASS(TTargetGroupingList, BaseModel::TEMList, ITargetGroupingList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<ITargetGrouping> GetTargetGrouping(std::int32_t index) override;
    // Exact names; -1 when none.
    std::int32_t IndexOfTargetName(const std::string& name) override;
    Rtl::Intf<ITargetGrouping> FindTargetGrouping(const std::string& name) override;
};

// ---- Negative controls, target Cps and replicate results

class TNegativeSampleInfo : public BaseModel::TIntegerPair, public INegativeSampleInfo {
    // Stores its two numbers in the integer pair it derives from: X is the data index and Y the
    // sample position. The constructor and both getters must keep this order.
    TN_CLASS(TNegativeSampleInfo, BaseModel::TIntegerPair, INegativeSampleInfo)
    TN_FORWARD_IINTERFACE(BaseModel::TIntegerPair)
public:
    TNegativeSampleInfo(std::int32_t dataIndex = 0, std::int32_t samplePosition = 0)
        : TIntegerPair(dataIndex, samplePosition) {}
    std::int32_t GetDataIndex() override { return GetX(); }
    std::int32_t GetSamplePosition() override { return GetY(); }
};

// Over the interface list itself rather than the integer-pair list, whose GetItems answers the pair type.
class TNegativeSampleInfoList : public BaseRuntime::TQblInterfaceList, public INegativeSampleInfoList {
    TN_CLASS(TNegativeSampleInfoList, BaseRuntime::TQblInterfaceList, INegativeSampleInfoList)
    TN_FORWARD_IINTERFACE(BaseRuntime::TQblInterfaceList)
public:
    // Answers the GetCount of the interface with the count of the base list.
    std::int32_t GetCount() override { return BaseRuntime::TQblInterfaceList::GetCount(); }
    // Null when the stored item is not a negative sample info.
    Rtl::Intf<INegativeSampleInfo> GetItems(std::int32_t index) override;
    // Appended in order of arrival.
    std::int32_t AddSample(std::int32_t dataIndex, std::int32_t samplePosition) override;
};

// Gathers Cps under a data index and target name that are fixed at construction; only the list
// changes afterwards.
class TTargetInfo : public Rtl::TInterfacedObject, public ITargetInfo {
    TN_CLASS(TTargetInfo, Rtl::TInterfacedObject, ITargetInfo)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    explicit TTargetInfo(std::int32_t dataIndex = 0, std::string target = {});
    // Hands out the list itself, not a copy, so callers see each other's additions.
    Rtl::Intf<BaseModel::IDoubleList> GetCps() override { return FCps; }
    std::int32_t GetDataIndex() override { return FDataIndex; }
    std::string GetTarget() override { return FTarget; }

private:
    Rtl::Intf<BaseModel::IDoubleList> FCps;
    std::int32_t FDataIndex;
    std::string FTarget;
};

class TResultsInfo : public BaseRuntime::TIntfPersistent, public IResultsInfo {
    TN_CLASS(TResultsInfo, BaseRuntime::TIntfPersistent, IResultsInfo)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    // The defaults describe a replicate without a result: call not calculated, Cp 0 and an empty
    // target.
    TResultsInfo(std::int32_t position = 0, std::int32_t dataIndex = 0, double cp = 0,
                 AnalysisModel::TPCRDetectorCall call = AnalysisModel::pdcNotCalculated,
                 QuantModel::TConcentrationState state = {}, std::string target = {})
        : FPosition(position), FDataIndex(dataIndex), FCp(cp), FCall(call), FState(state), FTarget(std::move(target)) {}
    AnalysisModel::TPCRDetectorCall GetCall() override { return FCall; }
    QuantModel::TConcentrationState GetConcentrationState() override { return FState; }
    double GetCp() override { return FCp; }
    std::int32_t GetDataIndex() override { return FDataIndex; }
    std::int32_t GetPosition() override { return FPosition; }
    std::string GetTarget() override { return FTarget; }

private:
    std::int32_t FPosition;
    std::int32_t FDataIndex;
    // A Cp of 0 is also the default, so read it together with the call.
    double FCp;
    AnalysisModel::TPCRDetectorCall FCall;
    QuantModel::TConcentrationState FState;
    std::string FTarget;
};

class TResultsInfoList : public BaseRuntime::TQblInterfaceList, public IResultsInfoList {
    TN_CLASS(TResultsInfoList, BaseRuntime::TQblInterfaceList, IResultsInfoList)
    TN_FORWARD_IINTERFACE(BaseRuntime::TQblInterfaceList)
public:
    Rtl::Intf<IResultsInfo> GetItems(std::int32_t index) override;
    // Replaces the entry at an index and does not append.
    void SetItems(std::int32_t index, IResultsInfo* item) override { SetInterfaces(index, item); }
};

} // namespace RelQuantModel
