/*
 * Builds a tree of objects from a keyed stream and answers for them through interfaces. The
 * analysis holds experiment copies and groups; a group holds pairings and display rows, while
 * group data ties one experiment copy to a sample list, a standard and a colour compensation.
 * State and streaming sit in these base classes, and what depends on the sample data goes through
 * virtual hooks, many of them empty or fixed here. Samples and sample lists share one static
 * layout counter, by which a list learns that its replicate index is stale.
 */
#pragma once
// The older relative-quantification model's classes: the experiment copy, sample data and samples, the standard
// and the pairing list, the group data. They read analyses stored by earlier versions and write themselves in the
// same keyed format; the single-colour classes of impZDRelQuantScAnalysis derive from them.

#include "analysis/framework/impZDAnalysis.h"
#include "analysis/quantification/quant/intBaseQuantAnalysis.h"
#include "analysis/relquant/transfer/intZDRelQuantAnalysis.h"
#include "model/impDUDuvModel.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDSample.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace RelQuantTransfer {

enum TRQListType : std::uint8_t { rlSample, rlCalibrator, rlStandard };
// The names are matched to the enumerators by their place, so an enumerator added or moved above
// needs the same change in this list.
TN_ENUM_TYPEINFO(TRQListType, "TRQListType", {"rlSample", "rlCalibrator", "rlStandard"})

using TSampleTypeArray = std::vector<TRQSampleType>;

// More channels than any detection format holds: a stored count above it is damage, not data.
constexpr std::int32_t MaxSampleDataChannels = 32;

// Gives the whole per-channel type array in one call, where the record's indexed getter answers
// for a single channel. The array comes back by value, so changing it does not change the record.
struct IRQSampleDataImpl : Rtl::IInterface {
    TN_INTERFACE(IRQSampleDataImpl, "{0C2D6E61-9A1B-4F8E-B3C5-7D21E4A06F93}");
    virtual std::vector<TRQSampleType> GetSampleTypes() = 0;
};

// Write access to a sample's name and type set, kept apart from the reading interface. The sample
// has a single SetSampleType that serves this interface too.
struct IRQSampleImpl : Rtl::IInterface {
    TN_INTERFACE(IRQSampleImpl, "{5B7E2A94-13C6-4D8F-A0E2-96F4C1B3D702}");
    virtual void SetName(const std::string& value) = 0;
    virtual void SetSampleType(const TRQSampleTypeSet& value) = 0;
};

// The stored data of one sample position. Types, concentrations and the two range arrays run in
// parallel, one entry per channel, and must keep the length given by the channel count; position,
// replicate link and run errors exist once per record.
class TRQSampleData : public BaseModel::TEMNamedObject, public IRQSampleData, public IRQSampleDataImpl {
    TN_CLASS(TRQSampleData, BaseModel::TEMNamedObject, IRQSampleData, IRQSampleDataImpl)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
public:
    // The static function gives the version without an object, the virtual one through an object.
    // Both must return the same number, so they have to be raised together.
    static std::uint16_t StaticClassVersion() { return 5; }
    std::uint16_t GetClassVersion() override { return 5; }
    void Constructed() override;

    std::int32_t GetChannelCount() override { return FChannelCount; }
    // The index here, as in the range and type getters, is a channel and not a sample position:
    // one record covers one position only.
    double GetConcentration(std::int32_t index) override;
    std::int32_t GetCPRangeHigh(std::int32_t index) override;
    std::int32_t GetCPRangeLow(std::int32_t index) override;
    std::uint8_t GetFirstRunError() override { return FFirstRunError; }
    std::string GetMatchingValue() override { return FMatchingValue; }
    // Returns a copy; a caller that wants to change the counts has to hand the whole array back
    // through the setter.
    std::vector<std::int32_t> GetMissingAcquisitionCount() override { return FMissingAcquisitionCount; }
    std::string GetName() override { return TEMNamedObject::GetName(); }
    std::string GetPosAsStr() override { return FPosAsStr; }
    std::int32_t GetPosition() override { return FPosition; }
    std::int32_t GetReplicateOf() override { return FReplicateOf; }
    std::int32_t GetRunErrorCount() override { return FRunErrorCount; }
    // The record's position counts from 1 and the sample number from 0, so position 5 gives sample
    // number 4. A record whose position was not set yet still has -1 and gives -2. TRQSample
    // differs: there position and sample number are the same value.
    std::int32_t GetSampleNo() override { return FPosition - 1; }
    TRQSampleType GetSampleType(std::int32_t index) override;
    // Not offered: a record is filled by loading.
    void Initialize(Rtl::IInterface* sample, const std::string& name) override;
    void AddRunError(std::uint8_t code) override;
    // Hands out the held list itself by counted reference, so the caller sees and can alter the
    // same list that the record keeps.
    Rtl::Intf<BaseStore::IEMList> GetOldAcquisitions() override { return FOldAcquisitions; }
    void SetConcentration(std::int32_t channel, double value) override;
    void SetCpRangeHigh(std::int32_t channel, std::int32_t value) override;
    void SetCpRangeLow(std::int32_t channel, std::int32_t value) override;
    // The setters written inline here only store the value: they announce nothing and check
    // nothing. Code that relies on a notice cannot get it from them.
    void SetMatchingValue(const std::string& value) override { FMatchingValue = value; }
    void SetMissingAcquisitionCount(const std::vector<std::int32_t>& value) override { FMissingAcquisitionCount = value; }
    void SetName(const std::string& value) override { TEMNamedObject::SetName(value); }
    void SetPosition(std::int32_t value) override { FPosition = value; }
    void SetReplicateOf(std::int32_t value) override { FReplicateOf = value; }
    void SetSampleType(std::int32_t channel, TRQSampleType value) override;
    // Belongs to the class and not to its interfaces, so a writer needs the object itself to set
    // the position text.
    void SetPosAsStr(const std::string& value) { FPosAsStr = value; }
    // Sizes the per-channel arrays (for writers of new records).
    void SetChannelCount(std::int32_t value);

    std::vector<TRQSampleType> GetSampleTypes() override { return FSampleType; }

    // The version is that of the stored record, which may be lower than the class version, so
    // older layouts are read here too. SaveToStream gets no version and therefore has one layout
    // to write.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    Rtl::Intf<BaseStore::IEMList> FOldAcquisitions;
    std::int32_t FReplicateOf = 0;
    std::vector<TRQSampleType> FSampleType;
    std::vector<double> FConcentration;
    // The common length of the four per-channel arrays. Changing it alone would let an index that
    // looks valid reach past the end of an array; SetChannelCount is there to change them
    // together.
    std::int32_t FChannelCount = 0;
    std::vector<std::int32_t> FCPRangeHigh;
    std::vector<std::int32_t> FCPRangeLow;
    // -1 marks a record without a position. Real positions start at 1, as the subtraction in
    // GetSampleNo shows.
    std::int32_t FPosition = -1;
    std::int32_t FRunErrorCount = 0;
    // The record has room for one code and a count, so after several errors only the first code
    // and their number can be told, not the later codes.
    std::uint8_t FFirstRunError = 0;
    std::vector<std::int32_t> FMissingAcquisitionCount;
    std::string FPosAsStr;
    std::string FMatchingValue;
};

// A sample as the groups use it: one set of types for all channels together, an inclusion flag, an
// error text and its place in a replicate group. IBaseAnalysisSample is a virtual base, so a
// derived class that reaches it by a second path as well still has a single copy of it.
class TRQSample : public BaseModel::TEMNamedObject,
                  public IRQSample,
                  public IRQSampleImpl,
                  public AnalysisModel::IEMSampleError,
                  public virtual AnalysisModel::IBaseAnalysisSample,
                  public BaseModel::IEMOrderedSamplePosition {
    // IResult and IEMSamplePosition are named as well although they are not among the direct
    // bases: the class has them through its other interfaces, and its status methods answer for
    // IResult.
    TN_CLASS(TRQSample, BaseModel::TEMNamedObject, IRQSample, IRQSampleImpl, AnalysisModel::IEMSampleError,
             AnalysisModel::IBaseAnalysisSample, AnalysisModel::IResult, BaseModel::IEMOrderedSamplePosition,
             BaseModel::IEMSamplePosition)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
public:
    static std::uint16_t StaticClassVersion() { return 3; }
    std::uint16_t GetClassVersion() override { return 3; }

    // IRQSample
    std::int32_t GetBasePosition() override { return FReplicateOf == 0 ? FPosition : FReplicateOf - 1; }
    std::string GetErrorMsg() override { return FErrorMsg; }
    // The error text is the only record of an error, so clearing the text clears the error and an
    // error without text cannot be expressed.
    bool GetHasError() override { return !FErrorMsg.empty(); }
    bool GetIsIncluded() override { return FIsIncluded; }
    // Fixed answers of the base: no sample counts as a calibrator or negative control, and each
    // counts as valid, even one that has an error text. Code that needs a real judgement depends
    // on a subclass overriding these.
    bool GetIsCalibrator() override { return false; }
    bool GetIsNegativeControl() override { return false; }
    bool GetIsValid() override { return true; }
    std::string GetMatchingValue() override { return FMatchingValue; }
    std::string GetName() override { return TEMNamedObject::GetName(); }
    std::string GetPosAsStr() override { return FPosAsStr; }
    std::int32_t GetPosition() override { return FPosition; }
    // One-based, with 0 for a sample that replicates none, while the position beside it is
    // zero-based. GetBasePosition joins the two: position 3 with link 0 gives 3, and position 7
    // with link 4 gives 4 - 1 = 3, so both belong to the group of base position 3.
    std::int32_t GetReplicateOf() override { return FReplicateOf; }
    // Equal to the position, with no subtraction, because a sample's position already counts from
    // 0.
    std::int32_t GetSampleNo() override { return FPosition; }
    TRQSampleTypeSet GetSampleType() override { return FSampleType; }
    void SetIsIncluded(bool value) override;
    // The types are passed beside the record because the two are shaped differently: the record
    // has one type per channel, the sample one set. The caller decides how the channels are merged
    // into that set.
    void Initialize(IRQSampleData* sampleData, const TRQSampleTypeSet& types) override;
    void Invalidate(bool announce) override;
    // Also supplies the type column of TRQPairingSample, so a change of wording here shows in that
    // table.
    std::string SampleTypeSetToStr() override;
    void SetMatchingValue(const std::string& value) override;
    // The value is the base sample's position plus 1, or 0 to unlink. Since this moves the sample
    // to another replicate group, lists may trust their index afterwards only if the layout
    // counter moves too.
    void SetReplicateOf(std::int32_t value) override;
    void SetSampleType(const TRQSampleTypeSet& value) override;
    // IRQSampleImpl
    void SetName(const std::string& value) override { TEMNamedObject::SetName(value); }
    // IResult: no status of its own.
    std::string GetStatus() override { return {}; }
    std::string GetStatusCodes() override { return {}; }
    std::string GetStatusDesc() override { return {}; }
    // IEMOrderedSamplePosition
    std::int32_t Order(BaseModel::TSampleListSortOrder sortOrder) override;

    // From an output record of the same position (EBaseAnalysis 7192 for another) or as a named object.
    void Assign(Rtl::TPersistent* source) override;
    std::string GetSummaryRoot() override { return "RelQuantSample"; }
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // Counts changes of any sample's position or replicate link: lists index their members by base position
    // and rebuild the index when this moves.
    static std::uint64_t LayoutChanges() { return FLayoutChanges; }

protected:
    // Has to be called by any code that writes FPosition or FReplicateOf directly, including
    // subclasses, loading and assigning. Without it a list goes on using an index built for the
    // old groups and its walks visit the wrong samples.
    static void LayoutChanged() { ++FLayoutChanges; }
    // One counter for the samples of all lists. A change in one list therefore makes the index of
    // every other list look stale too, which costs a needless rebuild but never gives a wrong
    // answer.
    inline static std::uint64_t FLayoutChanges = 0;
    // A new sample starts out excluded, so walks that ask for included samples only pass over it
    // until it is switched on.
    bool FIsIncluded = false;
    std::int32_t FPosition = 0;
    // 0 means no link and must stay distinct from a link to the first sample, which is stored as 1
    // because that sample has position 0.
    std::int32_t FReplicateOf = 0;
    TRQSampleTypeSet FSampleType;
    std::string FErrorMsg;
    std::string FPosAsStr;
    std::string FMatchingValue;
};

// Holds samples and finds replicate groups quickly. It keeps two views beside the items: typed
// pointers to the members, and an index from base position to list places; each is checked for
// staleness by its own mark before it is used.
class TRQSampleList : public BaseModel::TEMList, public IRQSampleList {
    TN_CLASS(TRQSampleList, BaseModel::TEMList, IRQSampleList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    void Constructed() override;

    std::int32_t GetCalibratorCount() override;
    // Answers for items of any class that offers the sample interface, which the typed member view
    // cannot do. Replicate walks fall back on it for such items and allow for a nil result.
    Rtl::Intf<IRQSample> GetSample(std::int32_t index) override;
    std::int32_t GetSampleCount() override { return GetCount(); }
    // The announce flag lets a caller that adds many samples leave out the notices and tell of the
    // change once at the end.
    void AddSample(IRQSample* sample, bool announce) override;
    // The position is a base position. The result comes back through the list parameter rather
    // than as a return value.
    void GetReplicateGroup(std::int32_t position, bool onlyIncluded, Rtl::Intf<IRQSampleList>& list) override;
    void GetReplicateInfo(Rtl::TStrings* info) override;
    bool GetSamplesWithMatchingValue(const std::string& value, Rtl::Intf<IRQSampleList>& list) override;
    bool HasMatchingValues() override;
    bool HasStandardSamples() override;
    std::int32_t IndexOfPosition(std::int32_t position) override;
    // Position and value are variants because the property decides which type the value has; the
    // two have to be given to match. The answer is a flag, so a caller can tell whether the update
    // applied here.
    bool UpdateSampleInformation(IRQSampleData* sampleData, const Rtl::Variant& position, const Rtl::Variant& value,
                                 TRQSampleProperty property) override;
    void UpdateSampleTypes(const TRQSampleTypeSet& types) override;
    std::string GetSummaryRoot() override { return "RelQuantSamples"; }

    // Visits the members of a base position's replicate group in list order (the sample itself and those that
    // replicate it) until the visitor answers false. The samples are read without counting references or asking
    // for interfaces: replicate walks run for every pairing of a group.
    template <class F>
    void ForEachOfReplicateGroup(std::int32_t position, bool onlyIncluded, F&& visit) {
        // Wraps the caller's visitor in one that drops the index. The wrapper must pass the
        // visitor's answer on, otherwise returning false would no longer end the walk.
        ForEachIndexOfReplicateGroup(position, onlyIncluded, [&visit](std::size_t, IRQSample* sample) { return visit(sample); });
    }
    // The same, the visitor also given the member's index in the list.
    template <class F>
    void ForEachIndexOfReplicateGroup(std::int32_t position, bool onlyIncluded, F&& visit) {
        // Bringing the member view up to date comes first, since the places read from the index
        // below are only meaningful in a current view. The loops then read this view directly, so
        // a visitor must not add or remove samples or change their links while the walk runs.
        const std::vector<TRQSample*>& members = Members();
        // A nil result sends the walk to the full scan further down. That is also why the index
        // and the scan have to select the same samples in the same order: callers cannot tell
        // which one served them.
        if (const std::vector<std::int32_t>* indices = IndexedMembersOf(position)) {
            for (std::int32_t i : *indices) {
                TRQSample* sample = members[static_cast<std::size_t>(i)];
                // Inclusion is tested on each walk and is not part of the index lookup, so
                // switching a sample on or off needs no rebuild.
                if (onlyIncluded && !sample->GetIsIncluded()) continue;
                // The visitor gets the place in the whole list, not the place within the group:
                // for members at places 0 and 2 it sees 0 and then 2. An answer of false ends the
                // walk at once.
                if (!visit(static_cast<std::size_t>(i), static_cast<IRQSample*>(sample))) return;
            }
            // The index has given the whole group, so going on to the scan would visit the same
            // samples a second time.
            return;
        }
        for (std::size_t i = 0; i < members.size(); ++i) {
            // Declared inside the loop so that the counted reference lives until the visit of this
            // item is over; the raw pointer below may depend on it.
            Rtl::Intf<IRQSample> other;
            IRQSample* sample = members[i];
            // Nil stands for an item of another class. Only such items pay for asking for the
            // interface; samples of this model are used directly.
            if (!sample) {
                other = GetSample(static_cast<std::int32_t>(i));
                sample = other.get();
            }
            // A sample belongs to the group if it stands at the position or its link, less 1,
            // names it. For position 3, a sample at 3 with link 0 matches by position and one at 7
            // with link 4 matches by 4 - 1 = 3. An unlinked sample gives 0 - 1 = -1, which matches
            // no real position, but a walk for position -1 would visit all unlinked samples.
            if (!sample || (sample->GetPosition() != position && sample->GetReplicateOf() - 1 != position)) continue;
            if (onlyIncluded && !sample->GetIsIncluded()) continue;
            // Each item is tested once with both conditions, so a sample that links to its own
            // position is still visited a single time.
            if (!visit(i, sample)) return;
        }
    }

protected:
    // The items as samples (nil for an item of another class), rebuilt when the items are no longer the ones seen.
    const std::vector<TRQSample*>& Members();
    // Counts the rebuilds of Members(): views of the members kept beside it are stale when it moves.
    std::uint64_t MembersBuilt() const { return FMembersBuilt; }

private:
    // The indices of the members a base position's walk visits, in list order; nil when the list holds items
    // that are not samples of this model (those are read through their interface on every walk).
    const std::vector<std::int32_t>* IndexedMembersOf(std::int32_t position);
    // Plain pointers that hold no reference. They may outlive the items they name, so they serve
    // to recognise items and must not be used to reach them.
    std::vector<Rtl::IInterface*> FMemberIds;
    // Runs parallel to the list: entry i is item i, or nil where that item is not a TRQSample. The
    // walks rely on this when they use a place from the index here and a place from here in
    // GetSample.
    std::vector<TRQSample*> FMembers;
    // Says whether the members can be indexed at all. An item known only through its interface
    // need not move the layout counter when its link changes, so an index over it could not be
    // kept current.
    bool FMembersIndexable = false;
    // A second staleness mark beside the layout counter: this one moves when the items change, the
    // other when a sample's position or link does. A view built from the members has to watch
    // both.
    std::uint64_t FMembersBuilt = 0;
    bool FIndexBuilt = false;
    // The value of the layout counter that the index belongs to. When the counter now differs, the
    // index may place samples in groups they have left.
    std::uint64_t FIndexedLayout = 0;
    // To agree with the scan, a linked sample must stand under two keys. With samples at positions
    // 3, 5 and 7 in places 0, 1 and 2, and the last one linked to 4, key 3 gives 0 and 2, key 5
    // gives 1 and key 7 gives 2. The places ascend, which keeps the walk in list order.
    std::unordered_map<std::int32_t, std::vector<std::int32_t>> FIndex;
    std::int32_t HandleCompareSamples(const void* a, const void* b);
    // A new list of this class that does not own its items.
    Rtl::Intf<IRQSampleList> NewSharingList();
};

// The part of a standard that does not depend on its curve: the type and the calls around changes
// and imports. The curve itself and its maximum cycle belong to subclasses, which join in through
// the protected hooks.
class TRQStandard : public BaseModel::TEMRoot, public IRQStandard {
    TN_CLASS(TRQStandard, BaseModel::TEMRoot, IRQStandard)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    TRQCurveType GetCurveType() override;
    bool GetIsExternalCurve() override;
    bool GetIsValid() override;
    TRQStandardType GetStandardType() override { return FStandardType; }
    void SetMaxCycle(std::int32_t maxCycle) override;
    void SetStandardType(TRQStandardType value) override;
    // The base has no error to tell; an empty text here says nothing about whether the curve is
    // valid, which is asked for separately.
    std::string ErrorMessage() override { return {}; }
    void ResetCurveAfterChange() override;
    void SetInternal() override;
    // Does nothing in this class, so a standard whose curve depends on the colour compensation has
    // to override it.
    void VerifyCurveAfterCC(bool, Rtl::IInterface*) override {}

    // The non-virtual entry; subclasses change the judgement through DoIsCurveValid and leave this
    // call as it is.
    bool IsCurveValid();
    // Opens an import that AfterImportStdCurve closes, so callers use the two as a pair around the
    // change of the curve.
    void BeforeImportStdCurve();
    void AfterImportStdCurve();

    void Assign(Rtl::TPersistent* source) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // Empty hooks for subclasses that have to act around a change of type, for example to give up
    // what belongs to the type being left.
    virtual void AfterSetStandardType() {}
    virtual void BeforeSetStandardType() {}
    virtual bool DoIsCurveValid();
    virtual void DoSetMaxCycle(std::int32_t) {}

    // A new standard starts as an efficiency standard until it is set or loaded otherwise.
    TRQStandardType FStandardType = rstEfficiency;
};

// The pairings of a group, and also the form in which a selection of them is passed around, as for
// reports. A list that only selects must not own its items, or the pairings would be destroyed
// along with the selection.
class TRQPairingList : public BaseModel::TEMList, public IRQPairingList {
    TN_CLASS(TRQPairingList, BaseModel::TEMList, IRQPairingList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    void BeforeDestruction() override;

    // Answers with the general named-object interface, so a caller that needs ratios or state has
    // to ask the result for the pairing interface.
    Rtl::Intf<BaseStore::IEMNamedObject> GetPairing(std::int32_t index) override;
    void SetPairing(std::int32_t index, BaseStore::IEMNamedObject* value) override;
    std::string NewPairingName() override;
    std::int32_t GetResultSetCount() override { return FResultSetCount; }
    std::string GetSummaryRoot() override { return "Pairings"; }

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    void DoClear(bool notify, bool deep) override;

private:
    // Has a getter but no setter, so from outside it can be read only; the list's own methods
    // maintain it.
    std::int32_t FResultSetCount = 0;
};

// What a compressed block of an experiment copy may inflate to: more is damage, not data.
constexpr std::int64_t MaxInflatedBlockBytes = std::int64_t(64) << 20;

// The copy of an experiment that an older analysis keeps: its samples' data, programs, detection format,
// acquisitions, colour compensations, master list and subsets, and the run's information.
class TRQExp : public BaseModel::TEMRoot, public IRQExp, public IRQExpImpl {
    TN_CLASS(TRQExp, BaseModel::TEMRoot, IRQExp, IRQExpImpl)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    // The versions of the classes are independent: the experiment copy stands at 12 while its
    // sample data records stand at 5. A change in what one class stores raises that class's number
    // only.
    static std::uint16_t StaticClassVersion() { return 12; }
    std::uint16_t GetClassVersion() override { return 12; }
    void Constructed() override;

    Rtl::Intf<BaseModel::IBaseAcquisitionStore> GetAcquisitionStore() override { return FAcquisitionStore; }
    std::string GetChemistryTag() override { return FChemistryTag; }
    // The object is held under the general root interface, so this getter has to ask it for the
    // list interface. The subset list and the detection format are held and answered in the same
    // way.
    Rtl::Intf<BaseModel::IColorCompensationList> GetColorCompensations() override;
    std::int32_t GetDefaultCCIndex() override { return FDefaultCCIndex; }
    Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() override;
    double GetExperimentRunEndTime() override { return FExperimentRunEndTime; }
    std::int32_t GetIndex() override { return FIndex; }
    double GetInstrumentCalibrationDate() override { return FInstrumentCalibrationDate; }
    std::string GetInstrumentID() override { return FInstrumentID; }
    std::string GetName() override { return FName; }
    std::int32_t GetLastQuantificationProgram() override { return FLastQuantificationProgram; }
    std::string GetLotNo() override { return FLotNo; }
    std::int32_t GetMaxPossibleSamples() override { return FMaxPossibleSamples; }
    std::string GetOriginalUID() override { return FOriginalUID; }
    // Used without a nil test, as is the sample data list below, so both lists have to exist for
    // as long as the object can be asked.
    std::int32_t GetProgramCount() override { return FPrograms->GetCount(); }
    Rtl::Intf<BaseModel::IEMRunProgram> GetProgram(std::int32_t index) override;
    std::int32_t GetSampleDataCount() override { return FSampleData->GetCount(); }
    Rtl::Intf<IRQSampleData> GetSampleData(std::int32_t index) override;
    Rtl::Intf<Rtl::IInterface> GetSelectorInfo() override { return FSelectorInfo; }
    Rtl::Intf<BaseModel::ISampleSubsetList> GetSubsetList() override;
    std::string GetTechnician() override { return FTechnician; }
    Rtl::Intf<BaseModel::ICalculator> GetCalculator(const std::string& name) override;
    // Only lowers the count: nothing is freed at zero and nothing stops it going below, so each
    // release needs an earlier UseExperiment.
    void ReleaseExperiment() override { --FUseCount; }
    void UseExperiment() override { ++FUseCount; }
    double GetLastModified() override { return FLastModified; }
    // The same value as GetOriginalUID: the copy refers to the experiment it was taken from and
    // has no other identifier to give.
    std::string GetReferencedUID() override { return FOriginalUID; }

    bool GetRefreshSamples() override { return FRefreshSamples; }
    std::int32_t GetUseCount() override { return FUseCount; }
    void CopySampleInformation(BaseModel::IEMExperiment* exp, const std::string& sampleText,
                               const std::string& extraText) override;
    // Goes the other way from Initialize, offering the copy's data as a data source for the given
    // run class.
    Rtl::Intf<BaseModel::IExperimentDataSource> ExportExpData(const std::string& runClass) override;
    // Copies the colour compensations, then the run information with the samples' data: a record refuses
    // initialisation from a sample, so an experiment with samples stops at its first sample.
    void Initialize(BaseModel::IEMExperiment* exp, const std::string& originalUID, double lastModified,
                    std::int32_t index, const std::string& sampleText, const std::string& extraText) override;
    void SetExperimentIndex(std::int32_t value) override { FIndex = value; }
    void SetCalculatorMgr(BaseModel::ICalculatorMgr* value) override;
    void SetChemistryTag(const std::string& value) override { FChemistryTag = value; }
    void SetInstrumentID(const std::string& value) override { FInstrumentID = value; }
    void SetInstrumentCalibrationDate(double value) override { FInstrumentCalibrationDate = value; }
    void SetLotNo(const std::string& value) override { FLotNo = value; }
    void SetMaxPossibleSamples(std::int32_t value) override { FMaxPossibleSamples = value; }
    void SetTechnician(const std::string& value) override { FTechnician = value; }
    // This and the next three getters belong to the class and not to its interfaces. The lists
    // come out as held, under their general interfaces, so changes made through them change the
    // copy.
    std::int32_t GetRunDefaultNumerator() const { return FRunDefaultNumerator; }
    Rtl::Intf<BaseStore::IEMList> GetSampleDataList() { return FSampleData; }
    Rtl::Intf<BaseStore::IEMList> GetPrograms() { return FPrograms; }
    Rtl::Intf<BaseStore::IEMRoot> GetMasterList() { return FMasterList; }

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // Adds the experiment's colour compensations not held yet and takes the run's active one as the default.
    void CopyCCs(BaseModel::TEMExperiment* experiment);
    // The samples' data, the run's programs, detection format and cycles, its technician and calculators.
    void CopyRunInformation(BaseModel::IEMExperiment* exp, const std::string& sampleText, const std::string& extraText);

private:
    // Pairs with ReadCompressedObject, which looks for the block under the same key. An object
    // whose block would inflate beyond MaxInflatedBlockBytes could be written but not read back.
    void WriteCompressedObject(BaseRuntime::IQblStreamWriter* writer, const std::string& key, Rtl::IInterface* obj);
    // The block's object read into the existing one; an empty block clears it.
    void ReadCompressedObject(BaseRuntime::IQblStreamReader* reader, const std::string& key, BaseStore::IEMRoot* obj,
                              Rtl::TObject* owner, bool useDefaults);
    // Takes the version because a stored object may stand under its key as a compressed block or
    // as the object itself. The block limit of 64 shifted left by 20 bits comes to 67,108,864
    // bytes; 64 is widened to 64 bits before the shift.
    void ReadBlockOrObject(BaseRuntime::IQblStreamReader* reader, std::uint16_t version, const std::string& key,
                           BaseStore::IEMRoot* obj, Rtl::TObject* owner);

    std::string FName, FOriginalUID;
    double FLastModified = 0;
    std::int32_t FIndex = 0;
    std::int32_t FLastQuantificationProgram = 0;
    std::int32_t FUseCount = 0;
    bool FRefreshSamples = false;
    std::int32_t FRunDefaultNumerator = 0;
    Rtl::Intf<BaseStore::IEMList> FSampleData;
    Rtl::Intf<BaseStore::IEMList> FPrograms;
    // This and the other fields typed as plain roots are kept so general because the block readers
    // fill an existing object through that interface. The object therefore has to be made before
    // loading starts.
    Rtl::Intf<BaseStore::IEMRoot> FMasterList;
    Rtl::Intf<BaseStore::IEMRoot> FSubsetList;
    Rtl::Intf<BaseStore::IEMRoot> FColorCompensations;
    // -1 means that no colour compensation is the default. Any other value is a place in the held
    // list, so it loses its meaning if that list is replaced or reordered.
    std::int32_t FDefaultCCIndex = -1;
    Rtl::Intf<BaseStore::IEMRoot> FCalculators;
    Rtl::Intf<BaseStore::IEMRoot> FDetectionFormat;
    Rtl::Intf<BaseModel::IBaseAcquisitionStore> FAcquisitionStore;
    Rtl::Intf<Rtl::IInterface> FSelectorInfo;
    std::string FInstrumentID, FChemistryTag, FLotNo, FTechnician;
    double FInstrumentCalibrationDate = 0, FExperimentRunEndTime = 0;
    std::int32_t FMaxPossibleSamples = 0;
};

// What one group of an older analysis knows about its data. Subclasses make the sample list and the standard and
// answer the sample checks; this class holds the data, its stream, the calculation state, the experiment import,
// templates and the colour compensation.
class TRQGroupData : public BaseModel::TEMRoot, public IRQGroupData, public IRQGroupDataImpl {
    // Works as a frame: public calls such as Calculate and ImportExperiment belong to this class,
    // and the empty protected methods below are the points where a subclass adds its part.
    TN_CLASS(TRQGroupData, BaseModel::TEMRoot, IRQGroupData, IRQGroupDataImpl)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    // Makes a settings object of a calibrator sample, owned by the group data.
    using TSampleSettingsFactory = std::function<Rtl::Intf<BaseStore::IEMRoot>(BaseStore::IEMRoot* owner, IRQSample* sample)>;
    // A single bit, so it can be combined with other stream options. TRQPairing, TRQGroup and
    // TEMRelQuantAnalysis declare the same value, and the four have to stay equal for nested
    // objects to read one stream's options alike.
    static constexpr BaseRuntime::TQblStreamOptions TemplateOption = 0x10;
    void Constructed() override;

    Rtl::Intf<BaseModel::IAcquisitionProvider> GetAcquisitionProvider() override { return FAcquisitionProvider; }
    BaseModel::TEMCalculationState GetCalculationState() override { return FCalculationState; }
    Rtl::Intf<BaseModel::IColorCompensation> GetCC() override { return FCC; }
    // Enabled and present are the same thing here: both getters test the held object. There is no
    // separate switch, so turning the compensation off means letting go of it.
    bool GetCCEnabled() override { return static_cast<bool>(FCC); }
    bool GetHasCC() override { return static_cast<bool>(FCC); }
    // Kept beside the object and can be filled while the object is nil. In that state the
    // compensation is known by its id, which is what LoadCCFromDatabase starts from.
    std::string GetCCId() override { return FCCId; }
    std::int32_t GetCycleCount() override;
    std::int32_t GetNumPrograms() override { return FNumPrograms; }
    std::string GetProgramDescriptions(std::int32_t index) override;
    std::vector<std::int32_t> GetProgramNumbers() override { return FProgramNumbers; }
    Rtl::Intf<IRQSampleList> GetReportSamples() override { return FReportSamples; }
    Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() override { return FReportSubset; }
    Rtl::Intf<IRQStandard> GetRQStandard() override { return FRQStandard; }
    Rtl::Intf<IRQExp> GetSampleExperiment() override { return FSampleExperiment; }
    Rtl::Intf<IRQSampleList> GetSampleList() override { return FSampleList; }
    Rtl::Intf<BaseStore::IEMList> GetSampleSettings() override;
    std::int32_t GetSelectedProgramNumber() override { return FSelectedProgramNumber; }
    bool GetStandardSame() override { return FStandardSame; }
    Rtl::Intf<BaseModel::ISampleSubset> GetSubset() override { return FSubset; }
    // The event setters only store the handler, and a later one replaces the earlier. They call
    // nothing, so the moment of setting has no effect on data already held.
    void SetOnCopyExperiment(const TOnCopyExperimentEvent& value) override { FOnCopyExperiment = value; }
    void SetOnNeedAnalysisNotes(const TOnNeedAnalysisNotes& value) override { FOnNeedAnalysisNotes = value; }
    void SetOnNeedPersistenceMgr(const TOnNeedPersistenceMgr& value) override { FOnNeedPersistenceMgr = value; }
    void SetOnNeedIgnoreTemplateCC(const TOnNeedIgnoreTemplateCC& value) override { FOnNeedIgnoreTemplateCC = value; }
    void SetReportSubset(BaseModel::ISampleSubset* value) override;
    void SetSubset(BaseModel::ISampleSubset* value) override;
    void AfterTemplate(IRQGroupData* aTemplate) override;
    void ApplyNewCC(BaseModel::IColorCompensation* cc) override;
    void Calculate() override;
    // The base has no objection to any template and leaves the reason text untouched; a subclass
    // with conditions has to fill it when it refuses.
    bool CanApplyTemplateGroupData(IRQGroupData*, std::string&) override { return true; }
    // Asks without importing and gives the reason in whyNot. Callers that want to tell the user
    // why need this call before ImportExperiment, which returns nothing.
    bool CanImport(IRQExp* exp, std::string& whyNot) override;
    TSampleStatus GetSampleStatus() override;
    // The four overloads combine two choices: the source is an experiment copy or a live
    // experiment, and the subset is given as an object or by name.
    void ImportExperiment(IRQExp* exp, BaseModel::ISampleSubset* subset) override;
    void ImportExperiment(IRQExp* exp, const std::string& subsetName) override;
    void ImportExperiment(BaseModel::IEMExperiment* exp, BaseModel::ISampleSubset* subset) override;
    void ImportExperiment(BaseModel::IEMExperiment* exp, const std::string& subsetName) override;
    void InvalidateCalculation() override;
    bool IsValidCalibrator(IRQSample* sample, TSampleStatus& status) override;
    bool IsValidPolicy(IRQGroupData* other) override;
    void SelectProgramNumber(std::int32_t value) override;
    void SelectCC(BaseModel::IColorCompensation* cc) override;
    void SelectSubset(const std::string& name) override;
    bool StandardSamplesValid() override;
    // Reaches subclasses through DoUpdateSampleInformation, which takes the same parameters; a
    // subclass extends that hook and not this entry.
    bool UpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                 const Rtl::Variant& value, TRQSampleProperty property) override;
    void UseInternalStandard() override;

    // The date goes with the identifier below: together they say which state of the experiment the
    // data came from, while the identifier alone would not show that it was modified since.
    double GetExpModDate() override { return FExpModDate; }
    std::string GetExpUID() override { return FExpUID; }
    bool SampleExperimentsDifferent(IRQGroupData* other) override;

    std::int32_t GetSampleCount();
    std::string GetAnalysisNotes();
    Rtl::Intf<BaseStore::IPersistenceMgr> GetPersistenceMgr();
    std::int32_t ProgramNumberToProgramIndex(std::int32_t number);
    void SetSampleExperiment(IRQExp* exp);
    void SetCC(BaseModel::IColorCompensation* cc);
    // A plain store without a notice, unlike SetCalculationState, which has a body of its own.
    void SetStandardSame(bool value) { FStandardSame = value; }
    void SetCalculationState(BaseModel::TEMCalculationState value);
    // Importing a curve separates the standard from the group's own samples, so the flag goes down
    // before the import begins. The default SetupStandardCurve puts it up again.
    void BeforeImportStdCurve() { FStandardSame = false; }
    bool ChannelRatioCompatable(BaseModel::IChannelRatio* channelRatio, Rtl::TStrings* whyNot);
    bool IsNewColorComp(BaseModel::IColorCompensation* cc);
    // Makes the stored colour compensation of the id into the group's; false with the reason in errMsg.
    bool LoadCCFromDatabase(const std::string& ccId, BaseModel::IChannelList* channels, std::string& errMsg);

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::string GetSummaryRoot() override { return "RelQuantGroupData"; }
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void OnModifiedHandler(Rtl::TObject* sender, BaseStore::IEMRoot* root, const std::string& propertyName,
                           BaseStore::TModificationType type) override;

protected:
    // The outgoing side of change notices, while OnModifiedHandler above receives them from the
    // objects this one listens to.
    void DoModified(BaseStore::IEMRoot* target, const std::string& propertyName, BaseStore::TModificationType type) override;
    virtual void BeforeImportExperiment(IRQExp*, bool) {}
    // The base makes neither a sample list nor a standard. Both answers are nil, so code that uses
    // them needs a subclass that overrides these two or its own nil test.
    virtual Rtl::Intf<IRQSampleList> CreateSampleList() { return nullptr; }
    virtual Rtl::Intf<IRQStandard> CreateStandard() { return nullptr; }
    virtual void DoCalculate() {}
    virtual void DoGroupTypeChanged() {}
    virtual void DoImportExperiment(IRQExp*) {}
    virtual bool DoUpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                           const Rtl::Variant& value, TRQSampleProperty property);
    virtual bool IsSampleStandard(IRQSample* sample);
    virtual bool IsValidNegative(IRQSample* sample);
    virtual bool SampleAffectsPolicy(IRQSample* sample);
    virtual TSampleSettingsFactory SampleSettingsClass();
    // By default the group's own samples serve as the standard. An override that does not call
    // this has to set the flag itself.
    virtual void SetupStandardCurve() { FStandardSame = true; }
    virtual void UpdateSampleList() {}

private:
    Rtl::Intf<BaseModel::ISampleSubsetList> ExperimentSubsets();
    // The flag decides who destroys the samples. A list that shares samples with another has to be
    // made with false, or both lists would destroy the same ones.
    Rtl::Intf<IRQSampleList> NewSampleList(bool ownsItems);

    Rtl::Intf<IRQExp> FSampleExperiment;
    std::int32_t FNumPrograms = 0;
    std::vector<std::int32_t> FProgramNumbers;
    // -1 means that no program is selected and must not be used as a program number.
    std::int32_t FSelectedProgramNumber = -1;
    bool FStandardSame = false;
    Rtl::Intf<BaseModel::IColorCompensation> FCC;
    std::string FCCId;
    TOnCopyExperimentEvent FOnCopyExperiment;
    Rtl::Intf<IRQSampleList> FSampleList;
    Rtl::Intf<IRQStandard> FRQStandard;
    BaseModel::TEMCalculationState FCalculationState = BaseModel::csNotCalculated;
    TOnNeedAnalysisNotes FOnNeedAnalysisNotes;
    TOnNeedPersistenceMgr FOnNeedPersistenceMgr;
    TOnNeedIgnoreTemplateCC FOnNeedIgnoreTemplateCC;
    Rtl::Intf<BaseModel::ISampleSubset> FSubset;
    Rtl::Intf<BaseModel::IAcquisitionProvider> FAcquisitionProvider;
    std::string FExpUID;
    double FExpModDate = 0;
    Rtl::Intf<BaseModel::ISampleSubset> FReportSubset;
    // Kept apart from the full sample list above, so choosing a report subset does not change
    // which samples the calculation uses.
    Rtl::Intf<IRQSampleList> FReportSamples;
};

// One pairing of an older group. The single-colour pairing says which samples belong to it, their calls and the raw
// ratios; this class keeps the values and the state, normalises, streams and takes a template over.
class TRQPairing : public BaseModel::TEMNamedObject, public IRQPairing, public IRQPairingGroupLink {
    TN_CLASS(TRQPairing, BaseModel::TEMNamedObject, IRQPairing, IRQPairingGroupLink)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
public:
    // Has to keep the value that the group data and the group use, since pairings are stored
    // inside them.
    static constexpr BaseRuntime::TQblStreamOptions TemplateOption = 0x10;
    void Constructed() override;

    double GetCalibratorConcentrationRatio() override { return FCalibratorConcentrationRatio; }
    double GetCalibratorConcentrationRatioError() override { return FCalibratorConcentrationRatioError; }
    TRQPairingState GetCalibratorState() override;
    // Positive infinity while the state is psUnusable or psInvalid.
    double GetConcentrationRatio() override;
    double GetConcentrationRatioError() override { return FConcentrationRatioError; }
    double GetCorrectionFactor() override { return FCorrectionFactor; }
    // A pairing of this class has no calibrator and is never valid. It also includes no sample and
    // matches no other pairing's calibrators, so these answers have to come from the subclass.
    bool GetHasCalibrator() override { return false; }
    bool GetIsValid() override { return false; }
    double GetMultiplicationFactor() override { return FMultiplicationFactor; }
    double GetNormalizedRatio() override;
    double GetNormalizedRatioError() override { return FNormalizedRatioError; }
    // Wraps the uncounted pointer in a counted reference for the caller. This holds good only
    // while the group lives, so a group that goes away has to be unlinked through SetRQGroup
    // first.
    Rtl::Intf<Rtl::IInterface> GetRQGroup() override { return Rtl::Intf<Rtl::IInterface>(FRQGroup); }
    AnalysisModel::TPCRDetectorCall GetReferenceCall() override;
    TRQPairingState GetState() override { return FState; }
    AnalysisModel::TPCRDetectorCall GetTargetCall() override;
    void SetCorrectionFactor(double value) override;
    void SetMultiplicationFactor(double value) override;
    void AddPairingSamples(BaseStore::IEMList*) override {}
    void AddSample(IRQSample*) override {}
    void AfterTemplate(IRQPairing* source) override;
    bool CalibratorsSame(IRQPairing*) override { return false; }
    // The hooks for ratios and errors are empty here, so a pairing of this class gets no new raw
    // values from a calculation; a subclass puts them in through the plain setters below.
    void CalculateRatios() override;
    bool IncludesSample(IRQSample*) override { return false; }
    // Stores the same pointer as SetRQGroup and does nothing more, so a pairing may be made first
    // and linked to its group later.
    void Initialize(Rtl::IInterface* group) override { FRQGroup = group; }
    void InvalidateCalculation() override;
    bool ReferenceCallsSame() override;
    void SetRQGroup(Rtl::IInterface* group) override { FRQGroup = group; }
    // The state also decides what GetConcentrationRatio answers, so changing it can switch the
    // visible ratio between the stored number and infinity without a new calculation.
    void SetState(TRQPairingState value) override;
    bool TargetCallsSame() override;

    virtual AnalysisModel::TPCRDetectorCall GetCalibratorReferenceCall();
    virtual AnalysisModel::TPCRDetectorCall GetCalibratorTargetCall();

    // Plain stores for the subclass' calculations: no notice.
    void SetConcentrationRatio(double value) { FConcentrationRatio = value; }
    void SetCalibratorConcentrationRatio(double value) { FCalibratorConcentrationRatio = value; }
    void SetNormalizedRatio(double value) { FNormalizedRatio = value; }
    void SetConcentrationRatioError(double value) { FConcentrationRatioError = value; }
    void SetCalibratorConcentrationRatioError(double value) { FCalibratorConcentrationRatioError = value; }
    void SetNormalizedRatioError(double value) { FNormalizedRatioError = value; }
    // The same count, and every item of a in b.
    static bool ListsSame(BaseRuntime::IIntegerList* a, BaseRuntime::IIntegerList* b);

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::string GetSummaryRoot() override { return "Pairing"; }
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;

protected:
    virtual void DoAfterTemplate(IRQPairing* source);
    virtual void DoCalculateErrors() {}
    virtual void DoCalculateRatios() {}

private:
    double FCalibratorConcentrationRatio = 0;
    double FCalibratorConcentrationRatioError = 0;
    double FConcentrationRatio = 0;
    double FConcentrationRatioError = 0;
    // 1.0 leaves a ratio as it is, so a pairing without factors of its own gives unscaled results.
    double FCorrectionFactor = 1.0;
    double FMultiplicationFactor = 1.0;
    double FNormalizedRatio = 0;
    double FNormalizedRatioError = 0;
    // The owning group, not counted: the group owns its pairings.
    Rtl::IInterface* FRQGroup = nullptr;
    // A new pairing starts as unusable, which makes its concentration ratio infinite. The 0 in the
    // field is therefore not mistaken for a calculated ratio of 0.
    TRQPairingState FState = psUnusable;
};

// ---- Result displays, settings views and articles

// One row of a result table, fixed at construction.
class TRQResultDisplay : public BaseModel::TEMRoot, public IRQResultDisplay {
    TN_CLASS(TRQResultDisplay, BaseModel::TEMRoot, IRQResultDisplay)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    // The table's columns: Position, SampleDescription, SampleName, PairingName, ConcentrationRatio,
    // ConcentrationRatioError, NormalizedRatio, NormalizedRatioError, CorrMultFactors (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    // Gives an empty row: no pairing, empty texts and values not shown. Getters that lead to the
    // pairing have to allow for nil because of it.
    TRQResultDisplay() = default;
    TRQResultDisplay(IRQPairing* pairing, const std::string& position, const std::string& sampleDescription,
                     const std::string& sampleName, const TRQResultDisplayTypeSet& displayType, bool showValues,
                     bool calibratorLine);

    bool GetCalibratorLine() override { return FCalibratorLine; }
    // The chart getters do not look at the show flag, while the table getters do. A chart can thus
    // draw a pairing whose row hides its numbers.
    double GetChartConcentrationRatio() override;
    double GetChartConcentrationRatioError() override;
    double GetChartNormalizedRatio() override;
    double GetChartNormalizedRatioError() override;
    std::string GetChartPairingName() override;
    // With a ratio of 1.5 and values not shown, the table gets 0 while the chart getter still
    // gives 1.5. A 0 here may thus mean a hidden value as well as a real one; GetShowValues tells
    // them apart.
    double GetConcentrationRatio() override { return FShowValues ? GetChartConcentrationRatio() : 0; }
    double GetConcentrationRatioError() override;
    std::string GetCorrMultFactors() override;
    TRQResultDisplayTypeSet GetDisplayType() override { return FDisplayType; }
    double GetNormalizedRatio() override { return FShowValues ? GetChartNormalizedRatio() : 0; }
    double GetNormalizedRatioError() override { return FShowValues ? GetChartNormalizedRatioError() : 0; }
    std::string GetPosition() override { return FPosition; }
    Rtl::Intf<IRQPairing> GetPairing() override { return FPairing; }
    std::string GetPairingName() override;
    std::string GetSampleDescription() override { return FSampleDescription; }
    std::string GetSampleName() override { return FSampleName; }
    TRQPairingState GetState() override;
    bool GetShowValues() const { return FShowValues; }

private:
    std::string FPosition, FSampleDescription, FSampleName;
    TRQResultDisplayTypeSet FDisplayType;
    // A counted reference: the row keeps its pairing alive, even after the pairing has left its
    // group, until the row itself goes.
    Rtl::Intf<IRQPairing> FPairing;
    bool FShowValues = false;
    bool FCalibratorLine = false;
};

// The rows of a result table. This class adds none: the single-colour list builds them per pairing.
class TRQDisplayResultList : public BaseModel::TEMList, public IRQResultDisplayList {
    TN_CLASS(TRQDisplayResultList, BaseModel::TEMList, IRQResultDisplayList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<IRQResultDisplay> GetResultDisplay(std::int32_t index) override;
    void SetResultDisplay(std::int32_t index, IRQResultDisplay* display) override;
    // The three adding methods do nothing here, so a list of this very class stays empty however
    // many pairings it is given.
    void AddBlankDisplay() override {}
    void AddCalibratorPairing(IRQPairing*) override {}
    void AddPairing(IRQPairing*) override {}
};

// The experiment copies of an older analysis.
class TRQExpList : public BaseModel::TEMList, public IRQExpList {
    TN_CLASS(TRQExpList, BaseModel::TEMList, IRQExpList)
    TN_FORWARD_IINTERFACE(BaseModel::TEMList)
public:
    Rtl::Intf<IRQExpImpl> GetRQExp(std::int32_t index) override;
    // The identifier and the date are both needed, because the same experiment can be held in
    // copies taken at different times.
    std::int32_t IndexOfRQExp(const std::string& identifier, double date) override;
    bool HasExp(IRQExp* experiment) override;
};

// A calibrator sample's settings as they were when the view was made.
class TRQSampleSettings : public BaseModel::TEMRoot, public IRQSampleSettings {
    TN_CLASS(TRQSampleSettings, BaseModel::TEMRoot, IRQSampleSettings)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    // Name, Position, PosAsStr, SampleType (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    TRQSampleSettings() = default;
    // The group data is for subclasses.
    TRQSampleSettings(IRQSample* sample, IRQGroupData* groupData);

    // The four values are held in the object's own fields, so later changes to the sample do not
    // show in a view already made; a new view is needed for them.
    std::string GetName() override { return FName; }
    std::int32_t GetPosition() override { return FPosition; }
    std::string GetPosAsStr() override { return FPosAsStr; }
    TRQSampleTypeSet GetSampleType() override { return FSampleType; }

private:
    std::string FName;
    std::int32_t FPosition = 0;
    std::string FPosAsStr;
    TRQSampleTypeSet FSampleType;
};

// A group's settings, answered from the live group; the channel getters are the subclass's.
class TRQGroupSettings : public BaseModel::TEMRoot, public IRQGroupSettings {
    TN_CLASS(TRQGroupSettings, BaseModel::TEMRoot, IRQGroupSettings)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    // CorrectionFactor, MultiplicationFactor, ReferenceRatio, TargetRatio (read only): not the channel count,
    // which the single-colour settings leave to the base class's assertion.
    static const Rtl::TPropertyTable& PublishedProperties();
    TRQGroupSettings() = default;
    // Keeps a counted reference and copies no values, so a change to the group's factors shows at
    // the next call, and the view keeps the group alive.
    explicit TRQGroupSettings(IRQGroup* group) : FGroup(group) {}

    std::int32_t GetChannelCount() override;
    // 0 means that there is no group. It cannot be confused with a real factor, since CheckFactor
    // accepts only values above 0.
    double GetCorrectionFactor() override { return FGroup ? FGroup->GetCorrectionFactor() : 0; }
    double GetMultiplicationFactor() override { return FGroup ? FGroup->GetMultiplicationFactor() : 0; }
    Rtl::Intf<BaseModel::IChannelRatio> GetReferenceRatio() override;
    Rtl::Intf<BaseModel::IChannelRatio> GetTargetRatio() override;
    Rtl::Intf<IRQGroup> GetGroup() { return FGroup; }

private:
    Rtl::Intf<IRQGroup> FGroup;
};

// Carries a question about a group's invalid pairings to whoever receives the article, and brings
// the answer back in the same object: the sender reads the two flags after publishing.
class TRQInvalidPairingsArticle : public BaseRuntime::TPubArticle, public IRQInvalidPairingsArticle {
    TN_CLASS(TRQInvalidPairingsArticle, BaseRuntime::TPubArticle, IRQInvalidPairingsArticle)
    TN_FORWARD_IINTERFACE(BaseRuntime::TPubArticle)
public:
    using TPubArticle::TPubArticle;
    // The article base and the interface each declare these methods, so each needs one override
    // here that serves both and forwards to the base.
    void ChangeArticleType(std::uint32_t articleType) override { TPubArticle::ChangeArticleType(articleType); }
    std::string GetAuthor() override { return TPubArticle::GetAuthor(); }
    std::string GetName() override { return TPubArticle::GetName(); }
    std::uint32_t GetArticleType() override { return TPubArticle::GetArticleType(); }

    Rtl::Intf<IRQGroup> GetGroup() override { return FGroup; }
    bool GetHandled() override { return FHandled; }
    bool GetOkayToDelete() override { return FOkayToDelete; }
    void SetHandled(bool value) override { FHandled = value; }
    void SetOkayToDelete(bool value) override;
    void SetGroup(IRQGroup* value) override { FGroup = value; }

private:
    // Handled and allowed are separate, so no answer can be told from a refusal. Both start as
    // false: an article that nobody answers gives no leave to delete.
    bool FHandled = false;
    bool FOkayToDelete = false;
    Rtl::Intf<IRQGroup> FGroup;
};

// One row that joins a sample to a pairing. Both links are set after construction and either may
// be missing, in which case the sample's texts are empty.
class TRQPairingSample : public BaseModel::TEMRoot, public IRQPairingSample {
    TN_CLASS(TRQPairingSample, BaseModel::TEMRoot, IRQPairingSample)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    // PairingName, PosAsStr, SampleName, SampleType (read only).
    static const Rtl::TPropertyTable& PublishedProperties();
    Rtl::Intf<IRQPairing> GetPairing() override { return FPairing; }
    std::string GetPairingName() override;
    std::string GetPosAsStr() override { return FSample ? FSample->GetPosAsStr() : std::string(); }
    Rtl::Intf<IRQSample> GetSample() override { return FSample; }
    std::string GetSampleName() override { return FSample ? FSample->GetName() : std::string(); }
    std::string GetSampleType() override { return FSample ? FSample->SampleTypeSetToStr() : std::string(); }
    void SetPairing(IRQPairing* value) override { FPairing = value; }
    void SetSample(IRQSample* value) override { FSample = value; }

private:
    Rtl::Intf<IRQSample> FSample;
    Rtl::Intf<IRQPairing> FPairing;
};

// ---- Group

// One group of an older analysis: the settings, calculation state and status shared by every kind of group, the
// state of each pairing, the display rows, the stream and templates. What depends on the kind of sample data is a
// hook the single-colour group supplies.
class TRQGroup : public BaseModel::TEMNamedObject, public IRQGroup, public IRelQuantTestAccess {
    TN_CLASS(TRQGroup, BaseModel::TEMNamedObject, IRQGroup, IRelQuantTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TEMNamedObject)
public:
    static constexpr BaseRuntime::TQblStreamOptions TemplateOption = 0x10;
    static std::uint16_t StaticClassVersion() { return 4; }
    std::uint16_t GetClassVersion() override { return 4; }
    void Constructed() override;
    void BeforeDestruction() override;

    // IRQGroup
    BaseModel::TEMCalculationState GetCalculationState() override { return FCalculationState; }
    // The base knows no calibrator. It also offers no settings object, and GetSettings answers
    // nil, so callers have to allow for that or use a subclass.
    TRQCalibratorState GetCalibratorState() override { return csNone; }
    double GetCorrectionFactor() override { return FCorrectionFactor; }
    Rtl::Intf<IRQResultDisplayList> GetDisplayResults() override;
    TGroupStatus GetGroupStatus() override { return FGroupStatus; }
    std::string GetInformation() override { return {}; }
    // Only gsValid counts. A new group starts at gsNone and is therefore not valid until its
    // status has been determined.
    bool GetIsValid() override { return FGroupStatus == gsValid; }
    AnalysisModel::TCyclingCalcMode GetMode() override { return FMode; }
    double GetMultiplicationFactor() override { return FMultiplicationFactor; }
    TOnInformationChanged GetOnInformationChanged() override { return FOnInformationChanged; }
    Rtl::Intf<IRQPairingList> GetPairings() override { return FPairings; }
    Rtl::Intf<BaseStore::IEMList> GetPairingSamples() override;
    Rtl::Intf<IRQResultDisplayList> GetReportDisplayResults() override;
    Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() override { return FReportSubset; }
    Rtl::Intf<IRQGroupSettings> GetSettings() override { return nullptr; }
    // Both factor setters fall under the rule of CheckFactor: 0, a negative value, infinity or a
    // not-a-number raises an error, so neither may be used to mean that no factor is set.
    void SetCorrectionFactor(double value) override;
    void SetMode(AnalysisModel::TCyclingCalcMode value) override;
    void SetMultiplicationFactor(double value) override;
    void SetOnCopyExperiment(const TOnCopyExperimentEvent& value) override { FOnCopyExperiment = value; }
    void SetOnInformationChanged(const TOnInformationChanged& value) override { FOnInformationChanged = value; }
    void SetOnNeedAnalysisNotes(const TOnNeedAnalysisNotes& value) override { FOnNeedAnalysisNotes = value; }
    void SetOnNeedIgnoreTemplateCC(const TOnNeedIgnoreTemplateCC& value) override { FOnNeedIgnoreTemplateCC = value; }
    void SetOnNeedPersistenceMgr(const TOnNeedPersistenceMgr& value) override { FOnNeedPersistenceMgr = value; }
    void SetReportSubset(BaseModel::ISampleSubset* value) override;
    void AfterTemplate(IRQGroup* source, Rtl::IInterface* root) override;
    void ApplyNewCC(BaseModel::IColorCompensation*) override {}
    void AutoCreatePairings() override {}
    // Reasons are collected in the string list, so several objections can be given at once. Asking
    // does not apply the template; AfterTemplate takes the values over.
    bool CanApplyTemplateGroup(IRQGroup* source, Rtl::TStrings* whyNot) override;
    bool CanChangeCorrectionFactor() override;
    void Calculate() override;
    void ClearDisplayResults() override;
    void DeletePairing(std::int32_t index) override;
    bool HasCC() override { return false; }
    void Initialize(IRQExp* exp, bool noImport) override;
    bool IsSubsetUsed(BaseModel::ISampleSubset*) override { return false; }
    bool IsValidPolicy(IRQGroup* other) override;
    // New pairings are made by the CreatePairing hook, which lets a subclass supply its own class
    // while the naming and the list stay here.
    Rtl::Intf<IRQPairing> NewPairing() override;
    void SetDefaultProgram(std::int32_t) override {}
    bool UpdateSampleInformation(IRQExp* exp, IRQSampleData* sampleData, const Rtl::Variant& position,
                                 const Rtl::Variant& value, TRQSampleProperty property) override;
    void SelectCC(BaseModel::IColorCompensation*) override {}

    // IRelQuantTestAccess
    void SetCalculatedForTest() override { FCalculationState = BaseModel::csCalculated; }

    // The way to change the state in normal work. SetCalculatedForTest writes the field directly
    // and so passes by whatever else a change of state brings with it.
    void SetCalculationState(BaseModel::TEMCalculationState value);
    void InvalidateCalculation();
    void UpdateGroupStatus();
    void SetPairingState(IRQPairing* pairing);
    void InformationChanged();
    bool PairingsValid();
    void DeleteInvalidPairings();
    // Fills the display in blocks of pairings that share a calibrator, each block headed by its calibrator rows.
    void CreateDisplayResults(IRQPairingList* pairings, IRQResultDisplayList* display);
    // Takes the state found so far and one more finding, so the checks of a pairing can be applied
    // one after another with each result feeding the next call.
    static TRQPairingState PickState(TRQPairingState current, TRQPairingState candidate);
    // Bounds inclusive; a range of 0 to 0 does not judge the calibrator.
    static TRQPairingState InRange(double minCp, double maxCp, double cp, double calibratorCp);
    // EBaseAnalysis 7202 "%g is not a valid %s Factor" unless the value is finite and above 0.
    static void CheckFactor(double value, const std::string& kind);

    // Without a handler the notes are empty. A group used outside an analysis therefore works, but
    // cannot tell missing notes from empty ones.
    std::string HandleNeedAnalysisNotes() { return FOnNeedAnalysisNotes ? FOnNeedAnalysisNotes() : std::string(); }
    Rtl::Intf<BaseStore::IPersistenceMgr> HandleNeedPersistenceMgr();
    // Without a handler the answer is false, which means that a template's colour compensation is
    // taken into account.
    bool HandleNeedIgnoreTemplateCC() { return FOnNeedIgnoreTemplateCC ? FOnNeedIgnoreTemplateCC() : false; }
    const TOnCopyExperimentEvent& GetOnCopyExperiment() const { return FOnCopyExperiment; }

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    std::string GetSummaryRoot() override { return "RelQuantGroup"; }
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    void OnModifiedHandler(Rtl::TObject* sender, BaseStore::IEMRoot* root, const std::string& propertyName,
                           BaseStore::TModificationType type) override;

protected:
    void DoClear(bool notify, bool deep) override;
    void DoModified(BaseStore::IEMRoot* target, const std::string& propertyName, BaseStore::TModificationType type) override;

    virtual void AddSamplesToPairingSample(IRQPairing*) {}
    // One of the findings that make up a pairing's state. A subclass overrides it when its
    // crossing points are judged by other limits.
    virtual TRQPairingState CpState(IRQPairing* pairing);
    virtual Rtl::Intf<IRQResultDisplayList> CreateDisplayResultList();
    virtual Rtl::Intf<IRQPairing> CreatePairing(const std::string& name);
    // gsNone is the one status this class can find by itself, so a subclass has to override this
    // for a group to be judged valid.
    virtual TGroupStatus DetermineGroupStatus() { return gsNone; }
    virtual void DoAfterTemplate(IRQGroup*, Rtl::IInterface*) {}
    virtual void DoCalculate() {}
    virtual void DoInitialize(IRQExp*, bool) {}
    virtual void DoInvalidate();
    virtual bool DoUpdateSampleInformation(IRQExp*, IRQSampleData*, const Rtl::Variant&, const Rtl::Variant&,
                                           TRQSampleProperty) {
        return false;
    }
    virtual bool IsNumeratorProperty(const std::string&) { return false; }
    // The base raises no objection to calibrators or positions, so these checks pass unless a
    // subclass overrides them.
    virtual bool PairingCalibratorValid(IRQPairing*) { return true; }
    virtual bool PairingPositionsValid(IRQPairing*, Rtl::TStrings*, IRQGroup*) { return true; }
    virtual void ReportSubsetChanged();
    // False for every pairing, so the report of a group that does not override this has no
    // pairings, whatever report subset is set.
    virtual bool UsePairingForReport(IRQPairing*) { return false; }

private:
    void ForEachPairing(const std::function<void(IRQPairing*)>& action);
    // A pairing list of the model service that does not own its items: the pairings the report uses.
    Rtl::Intf<IRQPairingList> ReportPairings();

    double FCorrectionFactor = 1.0;
    BaseModel::TEMCalculationState FCalculationState = BaseModel::csNotCalculated;
    double FMultiplicationFactor = 1.0;
    TOnCopyExperimentEvent FOnCopyExperiment;
    Rtl::Intf<IRQResultDisplayList> FDisplayResults;
    // Separate from the display rows above because the report may show a selection only. Both are
    // derived from the pairings and have to be cleared together when these change.
    Rtl::Intf<IRQResultDisplayList> FReportDisplayResults;
    Rtl::Intf<IRQPairingList> FPairings;
    TGroupStatus FGroupStatus = gsNone;
    TOnNeedAnalysisNotes FOnNeedAnalysisNotes;
    TOnNeedPersistenceMgr FOnNeedPersistenceMgr;
    TOnNeedIgnoreTemplateCC FOnNeedIgnoreTemplateCC;
    TOnInformationChanged FOnInformationChanged;
    Rtl::Intf<BaseModel::ISampleSubset> FReportSubset;
    AnalysisModel::TCyclingCalcMode FMode = AnalysisModel::cmSensitivity;
};

// ---- Analysis

// The older analysis, kept to read analyses stored in the older format and hand them to the conversion: it is
// only ever read, never set up. Item 0 of its experiment list is the copy of the experiment that holds it; the
// single-colour subclass makes the groups.
class TEMRelQuantAnalysis : public AnalysisModel::TBaseAnalysis,
                            public IEMRelQuantAnalysisImpl,
                            public IRQExpFinder,
                            public AnalysisModel::ISubsetAware,
                            public AnalysisModel::IReportSubsetAware,
                            public QuantModel::IPolicyValidation,
                            public IRelQuantTestAccess,
                            public IRQExpCopier {
    TN_CLASS(TEMRelQuantAnalysis, AnalysisModel::TBaseAnalysis, IEMRelQuantAnalysis, IEMRelQuantAnalysisImpl,
             IRQExpFinder, AnalysisModel::ISubsetAware, AnalysisModel::IReportSubsetAware,
             QuantModel::IPolicyValidation, IRelQuantTestAccess, IRQExpCopier)
    TN_FORWARD_IINTERFACE(AnalysisModel::TBaseAnalysis)
public:
    static constexpr BaseRuntime::TQblStreamOptions TemplateOption = 0x10;
    // The analysis, the group and the experiment copy carry versions 7, 4 and 12, each for its own
    // part of the stream.
    static std::uint16_t StaticClassVersion() { return 7; }
    std::uint16_t GetClassVersion() override { return 7; }
    void Constructed() override;
    void BeforeDestruction() override;

    // IEMRelQuantAnalysis
    bool GetAllowCCChange() override { return FAllowCCChange; }
    Rtl::Intf<BaseModel::IEMExperiment> GetContainingExperiment() override { return Rtl::Intf<BaseModel::IEMExperiment>(FContainingExperiment); }
    Rtl::Intf<IRQGroup> GetGroup(std::int32_t index) override;
    std::int32_t GetGroupCount() override { return FGroups->GetCount(); }
    Rtl::Intf<BaseStore::IEMList> GetGroupList() override { return FGroups; }
    std::string GetInformation() override;
    bool GetInTemplateApply() override { return FInTemplateApply; }
    Rtl::Intf<Rtl::IInterface> GetTarget() override;
    Rtl::Intf<IRQGroup> AddNewGroup(bool noImport) override;
    // Leaves the next group number as it is, so deleting a group does not by itself free its
    // number for a new one.
    void DeleteGroup(std::int32_t index) override { FGroups->Delete(index, true); }
    TOnInformationChanged GetOnInformationChanged() override { return TBaseAnalysis::GetOnInformationChanged(); }
    std::int32_t IndexOfGroup(IRQGroup* group) override;
    void SetOnInformationChanged(TOnInformationChanged handler) override {
        TBaseAnalysis::SetOnInformationChanged(std::move(handler));
    }
    // IEMRelQuantAnalysisImpl
    Rtl::Intf<IRQExpList> GetExperimentList() override { return FExpList; }
    std::int32_t GetNextGroupNumber() override { return FNextGroupNumber; }
    void SetNextGroupNumber(std::int32_t value) override;
    // IRQExpFinder
    Rtl::Intf<IRQExp> GetRQExp(std::int32_t index) override;
    // Finds a copy by what it was taken from, where the overload above goes by place. The date
    // matters because several states of one experiment may be held.
    Rtl::Intf<IRQExp> GetRQExp(const std::string& uid, double lastModified) override;
    // ISubsetAware, IReportSubsetAware
    Rtl::Intf<BaseModel::ISampleSubset> GetSubset() override { return nullptr; }
    // The analysis has no sample subset of its own: the value is dropped and the getter answers
    // nil. Subsets for calculation belong to the group data; only the report subset is kept here.
    void SetSubset(BaseModel::ISampleSubset*) override {}
    Rtl::Intf<BaseModel::ISampleSubset> GetReportSubset() override { return FReportSubset; }
    void SetReportSubset(BaseModel::ISampleSubset* subset) override;
    // IPolicyValidation: the same number of groups, each of a valid policy.
    bool IsValidPolicy(Rtl::IInterface* policy) override;
    // IRelQuantTestAccess
    void SetCalculatedForTest() override { TBaseAnalysis::SetCalculatedForTest(); }
    // IRQExpCopier: the copy whose samples stand for that experiment's, made when none is recent enough.
    Rtl::Intf<IRQExp> CopyExperiment(BaseModel::IEMExperiment* experiment) override;

    void SetAllowCCChange(bool value) { FAllowCCChange = value; }
    std::int32_t GetSelectedProgram() const { return FSelectedProgram; }
    void SetSelectedProgram(std::int32_t value);
    std::string GetDefaultSubsetName() const { return FDefaultSubsetName; }
    const std::string& GetContainingExperimentUID() const { return FContainingExperimentUID; }

    virtual std::string GetSampleModuleName() { return {}; }
    virtual std::string GetSampleSiblingName() { return {}; }
    // The point where a subclass decides the class of its groups, both for new groups and for the
    // events that are attached to them afterwards.
    virtual Rtl::Intf<IRQGroup> CreateGroup(const std::string& name);

    // Always fails: an older analysis is only ever read.
    void Initialize(Rtl::IInterface* setupInfo) override;
    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;
    void AfterApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    // Opens the template step that AfterApplyTemplate closes. GetInTemplateApply lets other code
    // see that it is running and hold back what would disturb it.
    void BeforeApplyTemplate(BaseModel::IEMTemplate* aTemplate) override;
    bool CanApplyTemplate(BaseModel::IEMTemplate* aTemplate, Rtl::TStrings* whyNot) override;
    void SaveSummary(BaseModel::TSummaryVerbosity verbosity, BaseRuntime::IQblStreamWriter* writer) override;
    Rtl::Intf<BaseModel::IExpModelExtension> GetModelExtension() override;
    Rtl::Intf<BaseModel::IPersistenceMgr> GetPersistenceMgr() override;

protected:
    void DoModified(BaseStore::IEMRoot* target, const std::string& propertyName, BaseStore::TModificationType type) override;
    void DoCalculate() override;
    bool DoPrepare() override;

private:
    // Handlers are not stored data, so a loaded group needs them as much as a new one. Without
    // them the group falls back on its defaults: empty notes and a template compensation that is
    // not ignored.
    void AttachGroupEvents(IRQGroup* group);
    void FireInformationChanged();
    void HandleContainingExpCCChange(Rtl::TObject* sender, BaseStore::IEMRoot* root, const std::string& propertyName,
                                     BaseStore::TModificationType type);
    // Builds the handler anew from the same method and object each time, so the one given for
    // removal equals the one given when it was attached.
    BaseStore::TModificationEvent CCHandler() {
        return BaseStore::TModificationEvent::Bind<&TEMRelQuantAnalysis::HandleContainingExpCCChange>(this);
    }
    void SetExpModifiedHandlers();
    // The handler is bound to this object and the experiment is not counted, so it has to be
    // removed before either goes away; a notice after that would reach a destroyed analysis.
    void ClearExpModifiedHandlers();
    // Gives the copy of the containing experiment, which has its fixed place at the front of the
    // list. Inserting or sorting copies ahead of it would break that.
    Rtl::Intf<IRQExp> Copy0();

    Rtl::Intf<BaseStore::IEMList> FGroups;
    Rtl::Intf<IRQExpList> FExpList;
    // The first group gets number 1. The number is kept beside the list because it cannot be
    // derived from the group count once groups have been deleted.
    std::int32_t FNextGroupNumber = 1;
    // Identifies the experiment in a form that can be stored, which the pointer below is not.
    std::string FContainingExperimentUID;
    // The experiment holds the analysis: not counted.
    BaseModel::IEMExperiment* FContainingExperiment = nullptr;
    bool FTemplateLoading = false;
    // Remembers whether the handlers are attached, so that attaching twice or removing what was
    // never attached can be avoided.
    bool FExpHandlersSet = false;
    bool FInTemplateApply = false;
    std::string FDefaultSubsetName;
    // -1 means that no program was chosen, as in the group data.
    std::int32_t FSelectedProgram = -1;
    bool FAllowCCChange = false;
    Rtl::Intf<BaseModel::ISampleSubset> FReportSubset;
};

namespace impZDRelQuantAnalysis {
// The name of the experiment's run program at the index; empty without an experiment, "Invalid program number"
// outside its programs.
std::string GetRQExpProgramName(IRQExp* exp, std::int32_t index);
// A stored value that would index or size something beyond what the model holds fails the load here.
[[noreturn]] void BadStoredValue(const std::string& className, const std::string& what, std::int64_t value,
                                 std::int64_t high);
} // namespace impZDRelQuantAnalysis

} // namespace RelQuantTransfer
