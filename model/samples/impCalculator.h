/*
 * Answers a calculation request from stored results where possible and computes new ones
 * otherwise, then wraps the results in an output for the caller. An input describes the request,
 * and the stored input decides through CanUseOutput whether its results can serve a new one.
 * Inputs are layered by derivation, from subset and program down to acquisition source and
 * channels, and a layer that adds to the meaning of an input also extends the comparison.
 * Calculators follow similar layers: hooks that receive the input prepare fields in the
 * calculator, and DoCalculate, which receives no input, works from those fields. Inputs, results
 * and output data can be streamed, so stored calculations can outlast the objects they referred
 * to.
 */
#pragma once
// The calculator base classes, their calculation store, and the inputs, results and outputs they work on.

#include "foundation/base/objects/VodRoot30.h"
#include "model/intChannel.h"
#include "model/samples/impAcquisitionStore.h"
#include "model/samples/intCalculator.h"
#include "platform/core/CriticalSection.h"
#include "platform/rtl/Owned.h"

#include <string>
#include <vector>

namespace BaseModel {

// Same count and equal items at every index.
bool ListsSame(const TPositions& a, const TPositions& b);
// The items of a that occur in b, in a's order.
TPositions Intersection(const TPositions& a, const TPositions& b);

// The persistent operations of a second IIntfPersistent-derived copy are those of TVodRoot.
#define TN_CALC_VODROOT_FORWARDS TN_FORWARD_IINTERFACE(BaseRuntime::TVodRoot)

// ---- inputs

class TCalcInput : public BaseRuntime::TVodRoot, public virtual ICalcInput, public ICalcInputImpl {
    TN_CLASS(TCalcInput, BaseRuntime::TVodRoot, ICalcInput, ICalcInputImpl)
    TN_CALC_VODROOT_FORWARDS
public:
    // Empty because this level has no source to open or close. TAcqStoreCalcInput and
    // TAcqProvCalcInput replace the pair, and a class that holds a source has to override both so
    // that the calls stay balanced.
    void StartReading() override {}
    void StopReading() override {}
    bool GetCalculated() override { return FCalculated; }
    std::string GetCalculatorName() override { return FCalculatorName; }
    bool GetOldVersion() override { return FOldVersion; }
    void SetOldVersion(bool value) override;
    // Changes the recorded name and leaves FCalculated as it is, so an input can follow a renamed
    // calculator without counting as calculated again.
    void CalculatorUpdated(const std::string& name) override { FCalculatorName = name; }
    // Asked of the stored input, with the new input as the argument. The answer comes from
    // DoCanUseOutput, which is the method to override for a wider or narrower rule than InputSame.
    bool CanUseOutput(ICalcInput* input) override { return DoCanUseOutput(input); }
    // Captures the values that later comparisons rely on, such as sample positions and the last
    // acquisition time. An override has to keep its parent's part, or the comparison would run on
    // values that were not captured.
    void GetCompareData() override;
    bool ReadyToCalculate(std::string& message) override;
    void SetCalculated(const std::string& name) override;
    // Refuses a change of what the input means once it was used (1129).
    void CalcAlreadyError(const std::string& property);
    // Whether the new input is the same computation as this (stored) one.
    virtual bool InputSame(ICalcInput* input);
    // The same rule for an input of this family, compared field by field (what InputSame asks through the
    // interfaces); a class that adds to InputSame adds the same here.
    virtual bool SameComputation(TCalcInput& other);

    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // By default results serve the same computation and nothing else. TSubsetCalcInput replaces
    // this rule because there the sample positions matter as well.
    virtual bool DoCanUseOutput(ICalcInput* input) { return InputSame(input); }
    // Empty hook, so a class directly below need not call it.
    virtual void DoSetCalculated() {}

private:
    // False in a new input. A setter that changes the meaning of the input has to consult this
    // first, because stored results would otherwise be filed under a description they were not
    // computed from.
    bool FCalculated = false;
    std::string FCalculatorName;
    bool FOldVersion = false;
};

// Adds the samples to the request. InputSame and SameComputation are not overridden here, so at
// this level they say nothing about positions; the override of DoCanUseOutput is where a subset
// can affect whether stored results are usable. A derived class can therefore extend InputSame
// without dealing with positions.
class TSubsetCalcInput : public TCalcInput, public virtual ISubsetCalcInput, public ISubsetCalcInputImpl {
    TN_CLASS(TSubsetCalcInput, TCalcInput, ISubsetCalcInput, ISubsetCalcInputImpl)
    TN_FORWARD_IINTERFACE(TCalcInput)
public:
    // Passes straight to the parent, as do the similar one-line overrides in the classes below.
    // They add no behaviour, so a change belongs in the class that holds the data.
    void StartReading() override { TCalcInput::StartReading(); }
    void StopReading() override { TCalcInput::StopReading(); }
    std::int32_t GetMaxPossibleSamples() override { return FMaxPossibleSamples; }
    Rtl::Intf<ISampleSubset> GetSampleSubset() override { return FSubset; }
    void SetMaxPossibleSamples(std::int32_t value) override;
    void Initialize(ISampleSubset* subset) override;
    TPositions GetMasterSamplePositions() override { return FMasterSamplePositions; }
    TPositions GetSamplePositions() override { return FSamplePositions; }
    bool GetSubsetOnly() override { return FSubsetOnly; }
    // A plain assignment, so the flag can also be changed after the input has been calculated.
    void SetSubsetOnly(bool value) override { FSubsetOnly = value; }

    void GetCompareData() override;
    bool ReadyToCalculate(std::string& message) override;
    bool EquivalentTo(BaseRuntime::IIntfPersistent* other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    bool DoCanUseOutput(ICalcInput* input) override;
    // The compare data as an input of another kind works them out.
    void SetComparePositions(const TPositions& samplePositions, const TPositions& masterPositions) {
        // The two lists are private and are set in one call, so a derived class cannot pair new
        // sample positions with an old master list. Nothing is sorted here: the caller must pass
        // the master positions in ascending order, for example 2, 5, 9 and not 5, 2, 9.
        FSamplePositions = samplePositions;
        FMasterSamplePositions = masterPositions;
    }

private:
    Rtl::Intf<ISampleSubset> FSubset;
    // Derived from the subset for comparison, and kept apart from FSubset so that the positions of
    // a stored input can be compared without asking the subset again.
    TPositions FSamplePositions;
    bool FSubsetOnly = false;
    std::int32_t FMaxPossibleSamples = 0;
    TPositions FMasterSamplePositions; // ascending
};

// Adds the program number to the identity of the request. InputSame and SameComputation are
// overridden as a pair and must keep giving the same answer for the same two inputs.
class TProgramCalcInput : public TSubsetCalcInput, public virtual IProgramCalcInput {
    TN_CLASS(TProgramCalcInput, TSubsetCalcInput, IProgramCalcInput)
    TN_FORWARD_IINTERFACE(TSubsetCalcInput)
public:
    void StartReading() override { TSubsetCalcInput::StartReading(); }
    void StopReading() override { TSubsetCalcInput::StopReading(); }
    std::int32_t GetMaxPossibleSamples() override { return TSubsetCalcInput::GetMaxPossibleSamples(); }
    Rtl::Intf<ISampleSubset> GetSampleSubset() override { return TSubsetCalcInput::GetSampleSubset(); }
    void SetMaxPossibleSamples(std::int32_t value) override { TSubsetCalcInput::SetMaxPossibleSamples(value); }
    void Initialize(ISampleSubset* subset) override { TSubsetCalcInput::Initialize(subset); }
    std::int32_t GetProgramNo() override { return FProgramNo; }
    void SetProgramNo(std::int32_t value) override;

    bool ReadyToCalculate(std::string& message) override;
    bool InputSame(ICalcInput* input) override;
    bool SameComputation(TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // Starts at -1, so a number that was never set can be told from program 0.
    std::int32_t FProgramNo = -1;
};

// Forwards of the program input's operations, for the classes below it (each interface is implemented once).
#define TN_CALC_PROGRAM_INPUT_FORWARDS(Base)                                                                      \
    std::int32_t GetMaxPossibleSamples() override { return Base::GetMaxPossibleSamples(); }                     \
    Rtl::Intf<ISampleSubset> GetSampleSubset() override { return Base::GetSampleSubset(); }                    \
    void SetMaxPossibleSamples(std::int32_t value) override { Base::SetMaxPossibleSamples(value); }             \
    void Initialize(ISampleSubset* subset) override { Base::Initialize(subset); }                               \
    std::int32_t GetProgramNo() override { return Base::GetProgramNo(); }                                       \
    void SetProgramNo(std::int32_t value) override { Base::SetProgramNo(value); }

// An input over acquisitions: frozen with the time of the last acquisition then taken.
class TBaseAcqCalcInput : public TProgramCalcInput, public IAcqCalcInputTestAccess, public IAcqCalcInputImpl {
    TN_CLASS(TBaseAcqCalcInput, TProgramCalcInput, IAcqCalcInputTestAccess, IAcqCalcInputImpl)
    TN_FORWARD_IINTERFACE(TProgramCalcInput)
public:
    // Returns the frozen time and does not ask the source. AcquireLastAcqTime is the one that
    // gives the current time; comparing the two is what can reveal acquisitions added since the
    // input was frozen.
    std::uint32_t GetLastAcqTime() override { return FLastAcqTime; }
    void GetCompareData() override;
    bool InputSame(ICalcInput* input) override;
    bool SameComputation(TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // The time of the last acquisition of the input's source now.
    virtual std::uint32_t AcquireLastAcqTime() = 0;

private:
    std::uint32_t FLastAcqTime = 0;
};

// An input over an acquisition store (a reference: not streamed).
class TAcqStoreCalcInput : public TBaseAcqCalcInput, public virtual IAcqStoreCalcInput {
    TN_CLASS(TAcqStoreCalcInput, TBaseAcqCalcInput, IAcqStoreCalcInput)
    TN_FORWARD_IINTERFACE(TBaseAcqCalcInput)
public:
    // Besides the forwards, this declares the one-argument Initialize again. Without it, the
    // two-argument Initialize below would hide the inherited one from callers that use this class
    // directly.
    TN_CALC_PROGRAM_INPUT_FORWARDS(TBaseAcqCalcInput)
    void StartReading() override;
    void StopReading() override;
    Rtl::Intf<IBaseAcquisitionStore> GetAcquisitionStore() override { return FStore; }
    void Initialize(IBaseAcquisitionStore* store, ISampleSubset* subset) override;
    bool ReadyToCalculate(std::string& message) override;
    bool InputSame(ICalcInput* input) override;
    // Has to test the same things as InputSame above, but on the fields of the other object; an
    // input of an unrelated class has no such fields, so its kind must be established first.
    bool SameComputation(TCalcInput& other) override;

protected:
    std::uint32_t AcquireLastAcqTime() override;

private:
    // Empty until the two-argument Initialize supplies a store. This class adds no streaming of
    // its own, so an input read from a stream also starts without one, and code that reads or
    // compares the store must allow for that.
    Rtl::Intf<IBaseAcquisitionStore> FStore;
};

// An input over an acquisition provider (a reference: not streamed) and the colour compensation it applies.
class TAcqProvCalcInput : public TBaseAcqCalcInput, public IAcqProvCalcInputImpl, public virtual IAcqProvCalcInput {
    TN_CLASS(TAcqProvCalcInput, TBaseAcqCalcInput, IAcqProvCalcInputImpl, IAcqProvCalcInput)
    TN_FORWARD_IINTERFACE(TBaseAcqCalcInput)
public:
    TN_CALC_PROGRAM_INPUT_FORWARDS(TBaseAcqCalcInput)
    void StartReading() override;
    void StopReading() override;
    Rtl::Intf<IAcquisitionProvider> GetAcquisitionProvider() override { return FProvider; }
    void Initialize(IAcquisitionProvider* provider, ISampleSubset* subset) override;
    // There is no setter for this value, unlike in TProgramChannelCalcInput, where the caller
    // supplies it.
    std::string GetCCID() override { return FCCID; }
    void GetCompareData() override;
    bool ReadyToCalculate(std::string& message) override;
    bool InputSame(ICalcInput* input) override;
    bool SameComputation(TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    std::uint32_t AcquireLastAcqTime() override;

private:
    // A loaded input has no provider until it is initialized again. The text in FCCID is a value
    // and not a reference, so it can still be compared when the provider is absent.
    Rtl::Intf<IAcquisitionProvider> FProvider;
    std::string FCCID;
};

// An input of one channel (or a ratio of two) of a detection format.
class TChannelCalcInput : public TAcqProvCalcInput, public virtual IChannelCalcInput {
    TN_CLASS(TChannelCalcInput, TAcqProvCalcInput, IChannelCalcInput)
    TN_FORWARD_IINTERFACE(TAcqProvCalcInput)
public:
    TN_CALC_PROGRAM_INPUT_FORWARDS(TAcqProvCalcInput)
    void StartReading() override { TAcqProvCalcInput::StartReading(); }
    void StopReading() override { TAcqProvCalcInput::StopReading(); }
    Rtl::Intf<IAcquisitionProvider> GetAcquisitionProvider() override { return TAcqProvCalcInput::GetAcquisitionProvider(); }
    // Kept next to the one-argument form from the forwards above, so both overloads remain visible
    // in this class. The call leaves the format and the channels alone; they are set separately.
    void Initialize(IAcquisitionProvider* provider, ISampleSubset* subset) override {
        TAcqProvCalcInput::Initialize(provider, subset);
    }
    // Empty when the input asks for a single channel. Callers must test it before use; a ratio has
    // both channels set.
    Rtl::Intf<IChannel> GetDenominator() override { return FDenominator; }
    Rtl::Intf<IDetectionFormat> GetDetectionFormat() override { return FFormat; }
    Rtl::Intf<IChannel> GetNumerator() override { return FNumerator; }
    void SetDenominator(IChannel* channel) override;
    void SetDetectionFormat(IDetectionFormat* format) override;
    void SetNumerator(IChannel* channel) override;
    bool ReadyToCalculate(std::string& message) override;
    bool InputSame(ICalcInput* input) override;
    bool SameComputation(TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // The channels have a meaning within this format, because TChannelCalculator turns them into
    // indices among its active channels. Changing the format without the channels can leave them
    // pointing outside it.
    Rtl::Intf<IDetectionFormat> FFormat;
    Rtl::Intf<IChannel> FNumerator;
    Rtl::Intf<IChannel> FDenominator;
};

// An input of a program's channel (or ratio) by colour compensation, without an acquisition source.
class TProgramChannelCalcInput : public TProgramCalcInput, public virtual IProgramChannelCalcInput {
    // Derives directly from TProgramCalcInput, so no acquisition time takes part in its
    // comparison, and new acquisitions do not by themselves make two such inputs differ.
    TN_CLASS(TProgramChannelCalcInput, TProgramCalcInput, IProgramChannelCalcInput)
    TN_FORWARD_IINTERFACE(TProgramCalcInput)
public:
    TN_CALC_PROGRAM_INPUT_FORWARDS(TProgramCalcInput)
    void StartReading() override { TProgramCalcInput::StartReading(); }
    void StopReading() override { TProgramCalcInput::StopReading(); }
    Rtl::Intf<IChannel> GetDenominator() override { return FDenominator; }
    std::string GetCCID() override { return FCCID; }
    Rtl::Intf<IChannel> GetNumerator() override { return FNumerator; }
    // The identifier comes from the caller because this input has no provider to obtain it from.
    void SetCCID(const std::string& value) override;
    void SetDenominator(IChannel* channel) override;
    void SetNumerator(IChannel* channel) override;
    bool ReadyToCalculate(std::string& message) override;
    bool InputSame(ICalcInput* input) override;
    bool SameComputation(TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FCCID;
    Rtl::Intf<IChannel> FDenominator;
    Rtl::Intf<IChannel> FNumerator;
};

// ---- results and outputs

class TCalcResults : public BaseRuntime::TVodRoot, public virtual ICalcResults {
    TN_CLASS(TCalcResults, BaseRuntime::TVodRoot, ICalcResults)
    TN_CALC_VODROOT_FORWARDS
public:
    bool GetOldVersion() override { return FOldVersion; }
    std::int32_t GetUseCount() override { return FUseCount; }
    void SetOldVersion(bool value) override;
    // A plain increment with no locking of its own. Code that shares results between threads has
    // to hold a lock around the call, or counts can be lost.
    void IncrementUseCount() override { ++FUseCount; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    bool FOldVersion = false;
    std::int32_t FUseCount = 0;
};

class TSampleErrorResults : public TCalcResults, public virtual ISampleErrorResults {
    TN_CLASS(TSampleErrorResults, TCalcResults, ISampleErrorResults)
    TN_FORWARD_IINTERFACE(TCalcResults)
public:
    bool GetOldVersion() override { return TCalcResults::GetOldVersion(); }
    std::int32_t GetUseCount() override { return TCalcResults::GetUseCount(); }
    void SetOldVersion(bool value) override { TCalcResults::SetOldVersion(value); }
    void IncrementUseCount() override { TCalcResults::IncrementUseCount(); }
    TPositions GetErrorPositions() override { return FErrorPositions; }
    std::vector<std::string> GetErrors() override { return FErrors; }
    // Takes positions and messages in one call so that the two lists keep matching: with positions
    // 3 and 7, the first message belongs to 3 and the second to 7. Both lists must therefore have
    // the same length.
    void SetErrorInfo(const TPositions& positions, const std::vector<std::string>& messages) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    TPositions FErrorPositions;
    std::vector<std::string> FErrors;
};

class TSampleResults : public TSampleErrorResults, public virtual ISampleResults {
    TN_CLASS(TSampleResults, TSampleErrorResults, ISampleResults)
    TN_FORWARD_IINTERFACE(TSampleErrorResults)
public:
    // These four go directly to TCalcResults and skip TSampleErrorResults, so behaviour added to
    // its versions would not take effect here.
    bool GetOldVersion() override { return TCalcResults::GetOldVersion(); }
    std::int32_t GetUseCount() override { return TCalcResults::GetUseCount(); }
    void SetOldVersion(bool value) override { TCalcResults::SetOldVersion(value); }
    void IncrementUseCount() override { TCalcResults::IncrementUseCount(); }
    TPositions GetErrorPositions() override { return TSampleErrorResults::GetErrorPositions(); }
    std::vector<std::string> GetErrors() override { return TSampleErrorResults::GetErrors(); }
    void SetErrorInfo(const TPositions& positions, const std::vector<std::string>& messages) override {
        TSampleErrorResults::SetErrorInfo(positions, messages);
    }
    TPositions GetPositions() override { return FPositions; }
    // Replaces the whole list and keeps it as given, without sorting it or dropping duplicates.
    void SetPositions(const TPositions& list) override { FPositions = list; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    TPositions FPositions;
};

// An empty common base: the values belong to derived classes such as TListOutput, while the
// persistent operations come from TVodRoot.
class TCalcOutput : public BaseRuntime::TVodRoot, public ICalcOutput {
    TN_CLASS(TCalcOutput, BaseRuntime::TVodRoot, ICalcOutput)
    TN_CALC_VODROOT_FORWARDS
};

class TBaseOutputData : public BaseRuntime::TVodRoot, public IBaseOutputData {
    TN_CLASS(TBaseOutputData, BaseRuntime::TVodRoot, IBaseOutputData)
    TN_CALC_VODROOT_FORWARDS
public:
    // Gives position 0, no data and an empty error. The class has no setters, so an object built
    // this way gets its real values from LoadFromStream.
    TBaseOutputData() = default;
    TBaseOutputData(std::int32_t position, bool hasData, const std::string& error)
        : FError(error), FHasData(hasData), FPosition(position) {}
    std::string GetError() override { return FError; }
    // Kept apart from the error text, so an item can report that it has no data without also
    // carrying a message.
    bool GetHasData() override { return FHasData; }
    std::int32_t GetPosition() override { return FPosition; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::string FError;
    bool FHasData = false;
    std::int32_t FPosition = 0;
};

class TListOutput : public TCalcOutput, public IListCalcOutput {
    TN_CLASS(TListOutput, TCalcOutput, IListCalcOutput)
    TN_FORWARD_IINTERFACE(TCalcOutput)
public:
    std::int32_t GetCount() override { return static_cast<std::int32_t>(FItems.size()); }
    Rtl::Intf<IBaseOutputData> GetItems(std::int32_t index) override;
    // Appends without checking the pointer. An item's place is the order of adding and not its
    // sample position: if the item for position 5 is added first, it sits at index 0. Callers
    // looking for a position have to compare GetPosition.
    void Add(IBaseOutputData* item) { FItems.emplace_back(item); }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::vector<Rtl::Intf<IBaseOutputData>> FItems;
};

// ---- the calculation store

class TCalculationStore : public BaseRuntime::TVodRoot, public ICalculationStore, public ICalculationStoreDataAccess {
    TN_CLASS(TCalculationStore, BaseRuntime::TVodRoot, ICalculationStore, ICalculationStoreDataAccess)
    TN_CALC_VODROOT_FORWARDS
public:
    void AddCalculation(ICalcInput* input, ICalcResults* results) override;
    bool HasCalculation(ICalcInput* input, Rtl::Intf<ICalcResults>& results) override;
    void MakeOldVersion() override;
    // The checked access raises std::out_of_range for a bad index. This also covers the -1 that
    // IndexOfInput returns for no match, because it converts to a very large unsigned index.
    Rtl::Intf<ICalcResults> GetCalculated(std::int32_t index) override { return FCalculated.at(index); }
    // Counts the inputs alone, which is correct for both lists as long as they have equal length.
    std::int32_t GetDataCount() override { return static_cast<std::int32_t>(FInputs.size()); }
    Rtl::Intf<ICalcInput> GetInput(std::int32_t index) override { return FInputs.at(index); }

    // The first stored input whose results may serve the new one; -1 for none.
    std::int32_t IndexOfInput(ICalcInput* input);
    // Must add to both lists, even when the results are to be replaced later. Order matters
    // because the search takes the first match: if entries 1 and 3 could both serve an input,
    // entry 1 is used, so an appended entry does not override an older usable one.
    void Append(ICalcInput* input, ICalcResults* results);
    // Must remove the same index from both lists, or later inputs would be paired with the results
    // of others. An index obtained before the call may afterwards name another entry or none.
    void Delete(std::int32_t index);

    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // Parallel to FCalculated: the results at index i were computed for the input at index i. Code
    // that changes one list has to change the other in the same step.
    std::vector<Rtl::Intf<ICalcInput>> FInputs;
    std::vector<Rtl::Intf<ICalcResults>> FCalculated;
};

// ---- calculators

class TCalculator : public BaseRuntime::TVodRoot, public ICalculator, public ICalculatorImpl {
    TN_CLASS(TCalculator, BaseRuntime::TVodRoot, ICalculator, ICalculatorImpl)
    TN_CALC_VODROOT_FORWARDS
public:
    void Constructed() override;

    Rtl::Intf<ICalcOutput> Calculate(ICalcInput* input) override;
    Rtl::Intf<ICalcInput> CreateInput() override = 0;
    Rtl::Intf<ICalcOutput> FindOutput(ICalcInput* input) override;
    void LoadCompleted() override;
    void UseStoredOutput(ICalcInput* input) override;

    TBeforeCalculateEvent GetOnBeforeCalculate() override { return FOnBeforeCalculate; }
    TCalcSaveState GetSaveState() override { return cssNone; }
    void SetOnBeforeCalculate(TBeforeCalculateEvent value) override { FOnBeforeCalculate = value; }
    // Name and ImplementsName both rest on RegistrationName, so a derived class defines the name
    // once. A class that also answers to a former name has to extend ImplementsName, which here
    // accepts an exact, case-sensitive match.
    std::string CalculatorName() override { return RegistrationName(); }
    void CalculatePrim(ICalcInput* input, Rtl::Intf<ICalcResults>& results) override;
    Rtl::Intf<ICalculationStoreDataAccess> GetData() override;
    bool ImplementsName(const std::string& name) override { return name == RegistrationName(); }
    // Refuses data of other calculators by default; a class that can read another's results
    // overrides this for the names it accepts.
    bool UseDataFrom(const std::string& name) override { return false; }
    // Accepts everything and overwrites the flag. An override that calls this version must do so
    // before its own checks: a check that sets ok to false and then calls it would end with true.
    void VerifyStreamedData(ICalcInput* input, ICalcResults* results, bool& ok) override { ok = true; }
    bool Obsolete() override { return false; }

    // The name the class is registered under (as an alias in the class registry).
    virtual std::string RegistrationName() = 0;
    // The version of the algorithm the results come from; the base raises 1121.
    virtual std::string GetDataVersion();

    // Dereferences FStoreObject without a test, and that pointer starts as null, so the store must
    // be set up before the first call.
    TCalculationStore& Store() { return *FStoreObject; }

    void AfterLoad(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    virtual void AddResults(ICalcInput* input, ICalcResults* results);
    virtual void AfterCalculate() {}
    // Empty at this level, but TSubsetCalculator, TProgramCalculator and TChannelCalculator
    // override it. A class below them has to call its parent's version, or the parent's fields
    // would keep the values of the preceding input.
    virtual void BeforeCalculate(ICalcInput* input) {}
    virtual void BeforeFindResults(ICalcInput* input) {}
    virtual Rtl::Intf<ICalcOutput> CreateOutput(ICalcResults* results) = 0;
    virtual void DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) {}
    // Receives no input, so whatever it needs must already be in the calculator's fields when it
    // runs. Because those fields describe one input at a time, two calculations must not overlap
    // on the same calculator.
    virtual void DoCalculate(Rtl::Intf<ICalcResults>& results) = 0;
    virtual bool FindResults(ICalcInput* input, Rtl::Intf<ICalcResults>& results);
    virtual bool IsOldData(ICalcInput* input);

    // Does not return, so a caller can use it as the failing branch of an interface check and go
    // on with the interface afterwards without another test.
    [[noreturn]] void InvalidInput(const std::string& interfaceName);
    [[noreturn]] void InvalidResults(const std::string& interfaceName);

private:
    void DoCalculatePrim(ICalcInput* input, Rtl::Intf<ICalcResults>& results);

    Rtl::Intf<ICalculationStore> FStore;
    // A plain pointer that owns nothing; it gives access to members of TCalculationStore that are
    // not part of the interface. It has to change together with FStore, or Store() could reach an
    // object that is no longer held.
    TCalculationStore* FStoreObject = nullptr;
    // Starts empty and must be created before it is first entered.
    Rtl::TOwned<Core::TCriticalSection> FGuard;
    TBeforeCalculateEvent FOnBeforeCalculate;
};

// Holds the sample lists of the calculation in progress. They belong to the input prepared last,
// so a caller has to read them before the next calculation replaces them.
class TSubsetCalculator : public TCalculator {
    TN_CLASS(TSubsetCalculator, TCalculator)
public:
    Rtl::Intf<ICalcInput> CreateInput() override;
    void VerifyStreamedData(ICalcInput* input, ICalcResults* results, bool& ok) override;
    // Replaces the samples with data by the positions.
    void AddSamplesWithData(const std::vector<std::uint32_t>& positions);
    // This and the next accessor return references to the live lists, not copies. Take a copy if
    // the positions are needed after another input has been prepared.
    const TPositions& SubsetPositions() const { return FSubsetPositions; }
    const TPositions& SamplesWithData() const { return FSamplesWithData; }
    std::int32_t MaxPossibleSamples() const { return FMaxPossibleSamples; }

protected:
    void BeforeCalculate(ICalcInput* input) override;
    void BeforeFindResults(ICalcInput* input) override;
    // With stored results DoCalculate has nothing to compute and so cannot record which samples
    // have data; this hook receives the results and is the place to restore that list.
    void DoAlreadyCalculated(ICalcInput* input, ICalcResults* results) override;
    // Whether the calculator works on the input's subset (false: always on the whole master list).
    virtual bool UseSubset() { return true; }
    void SetUpSubsetPositions(ISubsetCalcInput* input);
    // Protected, unlike the subset positions, so a derived calculator can fill it while computing.
    // FSubsetPositions can be read below this class but is changed inside it.
    TPositions FSamplesWithData;

private:
    TPositions FSubsetPositions;
    std::int32_t FMaxPossibleSamples = 0;
};

class TProgramCalculator : public TSubsetCalculator {
    TN_CLASS(TProgramCalculator, TSubsetCalculator)
public:
    std::int32_t ProgramNo() const { return FProgramNo; }

protected:
    void BeforeCalculate(ICalcInput* input) override;

private:
    // Starts at 0, while the input's number starts at -1, so 0 here does not show that an input
    // has been prepared.
    std::int32_t FProgramNo = 0;
};

// A calculator of one channel (or ratio) of a program: the channels' indices among the format's active ones.
class TChannelCalculator : public TProgramCalculator {
    TN_CLASS(TChannelCalculator, TProgramCalculator)
public:
    // The input created here has to offer the channels that BeforeCalculate reads, so a derived
    // class that changes one must check the other.
    Rtl::Intf<ICalcInput> CreateInput() override;
    // Counts active channels only: if the channels at places 0, 2 and 3 of a format are active,
    // the one at place 3 has index 2. Use it on data laid out by active channel, not on the
    // format's full channel list.
    std::int32_t NumeratorIndex() const { return FNumeratorIndex; }
    // -1 when the input has no denominator.
    std::int32_t DenominatorIndex() const { return FDenominatorIndex; }

protected:
    void BeforeCalculate(ICalcInput* input) override;

private:
    // Both start at -1, which is no valid index. For the denominator this is also a normal value
    // during a calculation, so code must test it before indexing and treat the request as a single
    // channel.
    std::int32_t FNumeratorIndex = -1;
    std::int32_t FDenominatorIndex = -1;
};

} // namespace BaseModel
