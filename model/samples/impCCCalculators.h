/*
 * Ties the colour-compensation interfaces to three class chains, for inputs, results and outputs,
 * and to the two calculators that connect them. An input is filled first, a calculator copies what
 * it needs into its own fields and produces results, and the results are then turned into an
 * output with one item per sample. TCCInput, TCCResults and TCCOutput hold what both stages share,
 * and their descendants add the data of one stage. The forwarding macros repeat inherited methods
 * in each class so that the added interfaces are met by the one implementation in the base.
 */
#pragma once
// The colour-compensation calculators, their inputs, results and outputs.

#include "model/samples/impCalculator.h"
#include "model/samples/intCCCalculators.h"

namespace BaseModel {

// ---- inputs

class TCCInput : public TAcqStoreCalcInput, public virtual ICCInput {
    // Adds a channel list to an input that reads from an acquisition store. The list takes part in
    // readiness, in both comparisons and in the stream, each time after the inherited part has had
    // its say.
    TN_CLASS(TCCInput, TAcqStoreCalcInput, ICCInput)
    TN_FORWARD_IINTERFACE(TAcqStoreCalcInput)
public:
    // These methods are declared by ICCInput as well as by the base class. The explicit overrides
    // send both to the base, so there is one body for each.
    TN_CALC_PROGRAM_INPUT_FORWARDS(TAcqStoreCalcInput)
    void StartReading() override { TAcqStoreCalcInput::StartReading(); }
    void StopReading() override { TAcqStoreCalcInput::StopReading(); }
    Rtl::Intf<IBaseAcquisitionStore> GetAcquisitionStore() override { return TAcqStoreCalcInput::GetAcquisitionStore(); }
    void Initialize(IBaseAcquisitionStore* store, ISampleSubset* subset) override {
        TAcqStoreCalcInput::Initialize(store, subset);
    }
    // Hands out a reference to the held list, not a copy, so changes made through it show in this
    // input. It is null until a list is set or loaded.
    Rtl::Intf<IChannelList> GetChannelList() override { return FChannelList; }
    void SetChannelList(IChannelList* list) override;
    bool ReadyToCalculate(std::string& message) override;
    bool InputSame(ICalcInput* input) override;
    // The counterpart of InputSame for a caller that has the object instead of an interface; it
    // reads the other input's fields directly.
    bool SameComputation(TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

    // The rule for channel lists: equal active counts, then (unless this list has no channels at all) equal
    // wavelength descriptions position by position.
    static bool SameChannels(IChannelList* mine, IChannelList* other);

private:
    Rtl::Intf<IChannelList> FChannelList;
};

// Repeats the forwards of TCCInput for classes below it that add another interface. A method added
// to TCCInput's interface needs a line here too, if those classes are to forward it in the same
// way.
#define TN_CC_INPUT_FORWARDS(Base)                                                                                 \
    TN_CALC_PROGRAM_INPUT_FORWARDS(Base)                                                                            \
    void StartReading() override { Base::StartReading(); }                                                          \
    void StopReading() override { Base::StopReading(); }                                                            \
    Rtl::Intf<IBaseAcquisitionStore> GetAcquisitionStore() override { return Base::GetAcquisitionStore(); }         \
    void Initialize(IBaseAcquisitionStore* store, ISampleSubset* subset) override { Base::Initialize(store, subset); } \
    Rtl::Intf<IChannelList> GetChannelList() override { return Base::GetChannelList(); }                            \
    void SetChannelList(IChannelList* list) override { Base::SetChannelList(list); }

// Input for the smoothing stage: which samples to use and what each one mainly contains. Both
// lists are needed before it reports ready, and both count in comparisons.
class TCCSmoothInput : public TCCInput, public virtual ICCSmoothInput {
    TN_CLASS(TCCSmoothInput, TCCInput, ICCSmoothInput)
    TN_FORWARD_IINTERFACE(TCCInput)
public:
    TN_CC_INPUT_FORWARDS(TCCInput)
    TPositions& GetDominantChannel() override { return FDominantChannel; }
    // Returned by reference, so a caller fills the list in place; there is no setter for it or for
    // the dominant channels.
    TPositions& GetIncludedSamplePos() override { return FIncludedSamplePos; }
    bool ReadyToCalculate(std::string& message) override;
    bool InputSame(ICalcInput* input) override;
    bool SameComputation(TCalcInput& other) override;

private:
    // Runs parallel to FIncludedSamplePos: entry i describes included sample i. The calculator
    // uses the low byte of each entry and takes 0 where this list is shorter.
    TPositions FDominantChannel;
    // These are matched against the sample numbers the store returns, and one that is missing
    // there ends the calculation with an error.
    TPositions FIncludedSamplePos;
};

// Input for the compensating stage. It keeps the smoothed data by reference along with the ID of
// its source, and compares the ID in place of the data.
class TCompensateInput : public TCCInput,
                         public virtual ICompensateInput,
                         public ICompensateInputImpl,
                         public ICompensateInputTestAccess {
    TN_CLASS(TCompensateInput, TCCInput, ICompensateInput, ICompensateInputImpl, ICompensateInputTestAccess)
    TN_FORWARD_IINTERFACE(TCCInput)
public:
    TN_CC_INPUT_FORWARDS(TCCInput)
    BaseRuntime::TtcBooleanArray GetRequestedChannels() override { return FRequestedChannels; }
    TCCSmoothedDataRec GetSmoothedData() override;
    // Replaces the flags that Initialize derived from the compensation, so call it after
    // Initialize, not before.
    void SetRequestedChannels(const BaseRuntime::TtcBooleanArray& value) override;
    // Runs the two-argument Initialize first and then takes ID, data and flags from cc, which must
    // not be null. It raises when a source ID is already present.
    void Initialize(IBaseAcquisitionStore* store, ISampleSubset* subset, IColorCompensation* cc) override;
    std::string GetSourceID() override { return FSourceID; }
    std::int32_t GetCycleCount() override { return FCycleCount; }

    // Takes the cycle count from the store, after the inherited data. Until it has run or a stream
    // was read, GetCycleCount gives 0.
    void GetCompareData() override;
    bool InputSame(ICalcInput* input) override;
    bool SameComputation(TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    BaseRuntime::TtcBooleanArray FRequestedChannels;
    // Null until Initialize is called with a compensation; GetSmoothedData covers that case with
    // an empty record.
    Rtl::Intf<ICCSmoothedData> FSmoothedData;
    // Serves both as the identity of the compensation in comparisons and as the mark that
    // Initialize has already run.
    std::string FSourceID;
    std::int32_t FCycleCount = 0;
};

// ---- results

#define TN_SAMPLE_ERROR_RESULTS_FORWARDS(Base)                                                                     \
    bool GetOldVersion() override { return Base::GetOldVersion(); }                                               \
    std::int32_t GetUseCount() override { return Base::GetUseCount(); }                                           \
    void SetOldVersion(bool value) override { Base::SetOldVersion(value); }                                       \
    void IncrementUseCount() override { Base::IncrementUseCount(); }                                              \
    TPositions GetErrorPositions() override { return Base::GetErrorPositions(); }                                 \
    std::vector<std::string> GetErrors() override { return Base::GetErrors(); }                                   \
    void SetErrorInfo(const TPositions& positions, const std::vector<std::string>& messages) override {           \
        Base::SetErrorInfo(positions, messages);                                                                   \
    }

// Adds warnings and the found samples to results that already carry errors. Both kinds of message
// point at samples by index into the found samples, so that list gives them their meaning.
class TCCResults : public TSampleErrorResults, public virtual ICCResults {
    TN_CLASS(TCCResults, TSampleErrorResults, ICCResults)
    TN_FORWARD_IINTERFACE(TSampleErrorResults)
public:
    TN_SAMPLE_ERROR_RESULTS_FORWARDS(TSampleErrorResults)
    TPositions GetWarningPositions() override { return FWarningPositions; }
    TSampleNoArray GetFoundSamples() override { return FFoundSamples; }
    std::vector<std::string> GetWarnings() override { return FWarnings; }
    void SetFoundSamples(const TSampleNoArray& value) override { FFoundSamples = value; }
    void SetWarningInfo(const TPositions& positions, const std::vector<std::string>& messages) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

protected:
    // Open to descendants because TCompensateResults reads and writes it in its own stream
    // methods.
    TSampleNoArray FFoundSamples;

private:
    // Same length as FWarnings and matched by index; SetWarningInfo is the setter and refuses
    // unequal lists.
    TPositions FWarningPositions;
    std::vector<std::string> FWarnings;
};

// Builds on the error forwards above and adds the warning and sample methods, for classes below
// TCCResults that bring in a further interface.
#define TN_CC_RESULTS_FORWARDS(Base)                                                                               \
    TN_SAMPLE_ERROR_RESULTS_FORWARDS(Base)                                                                          \
    TPositions GetWarningPositions() override { return Base::GetWarningPositions(); }                              \
    TSampleNoArray GetFoundSamples() override { return Base::GetFoundSamples(); }                                  \
    std::vector<std::string> GetWarnings() override { return Base::GetWarnings(); }                                \
    void SetFoundSamples(const TSampleNoArray& value) override { Base::SetFoundSamples(value); }                   \
    void SetWarningInfo(const TPositions& positions, const std::vector<std::string>& messages) override {          \
        Base::SetWarningInfo(positions, messages);                                                                 \
    }

// Carries the smoothed data from the algorithm to the output. It adds no streaming of its own, in
// keeping with a calculator whose save state is cssNone.
class TSmoothedDataResults : public TCCResults, public virtual ISmoothedDataResults {
    TN_CLASS(TSmoothedDataResults, TCCResults, ISmoothedDataResults)
    TN_FORWARD_IINTERFACE(TCCResults)
public:
    TN_CC_RESULTS_FORWARDS(TCCResults)
    TCCSmoothedDataRec GetSmoothedData() override { return FData; }
    void SetData(const BaseRuntime::TtcFloatCube& fluorescence, const BaseRuntime::TtcFloatCube& temperature,
                 const BaseRuntime::TtcBooleanArray& canCompensate, const BaseRuntime::TtcStringArray& dyeNames) override;

private:
    TCCSmoothedDataRec FData;
};

// Carries the compensated cube and, unlike TSmoothedDataResults, streams it with its sample
// numbers; its calculator's save state is cssCache.
class TCompensateResults : public TCCResults, public virtual ICompensateResults {
    TN_CLASS(TCompensateResults, TCCResults, ICompensateResults)
    TN_FORWARD_IINTERFACE(TCCResults)
public:
    TN_CC_RESULTS_FORWARDS(TCCResults)
    TFloatCube GetCompensatedFluor() override { return FCompensated; }
    // Expects the store's layout, [sample][acquisition][channel], since that is how the cube is
    // written to the stream.
    void SetCompensatedFluor(const TFloatCube& value) override { FCompensated = value; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    TFloatCube FCompensated;
};

// ---- outputs

class TCCSampleData : public TBaseOutputData, public ICCSampleData {
    // One sample's line in the output: the inherited position, data flag and error, plus a
    // warning. Here the position is a sample number, already translated from the index used in the
    // results.
    TN_CLASS(TCCSampleData, TBaseOutputData, ICCSampleData)
    TN_FORWARD_IINTERFACE(TBaseOutputData)
public:
    TCCSampleData() = default;
    // Error comes before warning here, while TCCOutput::AddWarnErrorData takes them the other way
    // round.
    TCCSampleData(std::int32_t position, bool hasData, const std::string& error, const std::string& warning)
        : TBaseOutputData(position, hasData, error), FWarning(warning) {}
    std::string GetError() override { return TBaseOutputData::GetError(); }
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }
    std::string GetWarning() override { return FWarning; }

private:
    std::string FWarning;
};

// A list of sample items. Calculators fill it through ICCOutputImpl, and readers see it through
// ICCOutput.
class TCCOutput : public TListOutput, public ICCOutputImpl, public ICCOutput {
    TN_CLASS(TCCOutput, TListOutput, ICCOutputImpl, ICCOutput)
    TN_FORWARD_IINTERFACE(TListOutput)
public:
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Rtl::Intf<ICCSampleData> GetData(std::int32_t index) override;
    void AddWarnErrorData(std::int32_t position, bool hasData, const std::string& warning,
                          const std::string& error) override;
};

class TCCSmoothedDataOutput : public TCCOutput, public ICCSmoothedDataOutput {
    TN_CLASS(TCCSmoothedDataOutput, TCCOutput, ICCSmoothedDataOutput)
    TN_FORWARD_IINTERFACE(TCCOutput)
public:
    TCCSmoothedDataRec GetSmoothedData() override { return FData; }
    // Not part of the interface, so CreateOutput calls it on the object itself before handing out
    // the reference.
    void SetData(const TCCSmoothedDataRec& data) { FData = data; }

private:
    TCCSmoothedDataRec FData;
};

// Holds copies of the cube and its sample numbers, so it can be read without the results it was
// filled from.
class TCompensateOutput : public TCCOutput, public ICompensateOutput {
    TN_CLASS(TCompensateOutput, TCCOutput, ICompensateOutput)
    TN_FORWARD_IINTERFACE(TCCOutput)
public:
    TFloatCube GetCompensatedFluor() override { return FCompensated; }
    TSampleNoArray GetFoundSamples() override { return FFoundSamples; }
    void SetData(ICompensateResults* results);

private:
    TFloatCube FCompensated;
    TSampleNoArray FFoundSamples;
};

// ---- calculators

class TCCCalculator : public TProgramCalculator {
    // Shared helpers for the two calculators below. They are static and use no fields, so they may
    // be called at any stage.
    TN_CLASS(TCCCalculator, TProgramCalculator)
protected:
    // One output item per found sample, with the warning and the error listed for it (empty when none).
    static void AddWarnErrorData(ICCResults* results, ICCOutputImpl* output);
    // The wavelength description of every active channel of the list, in active order.
    static BaseRuntime::TtcStringArray DyeNamesOf(IChannelList* channels);
};

// First stage: turns readings of water and dye samples into compensation data. It needs at least
// two included samples, one of them water, and three distinct dominant codes in all.
class TSmoothedDataCalculator : public TCCCalculator {
    TN_CLASS(TSmoothedDataCalculator, TCCCalculator)
public:
    TCalcSaveState GetSaveState() override { return cssNone; }
    Rtl::Intf<ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "PreCompCalculator"; }
    std::string GetDataVersion() override;

protected:
    void BeforeCalculate(ICalcInput* input) override;
    Rtl::Intf<ICalcOutput> CreateOutput(ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<ICalcResults>& results) override;

private:
    // Filled by BeforeCalculate for one run and read by DoCalculate. They hold only the included
    // samples, and only active channels where the channel list matches the cube.
    BaseRuntime::TtcFloatCube FFluorescence, FTemperature;
    BaseRuntime::TtcStringArray FDyeNames;
    // One code per included sample, in the same order as FFoundSamples and the rows picked from
    // the store.
    BaseRuntime::TtcIntegerArray FDominantDye;
    TSampleNoArray FFoundSamples;
};

// Second stage: applies finished compensation data to an experiment's readings. Data, flags and
// dye names come from the input, the readings from its store.
class TCompensateCalculator : public TCCCalculator {
    TN_CLASS(TCompensateCalculator, TCCCalculator)
public:
    TCalcSaveState GetSaveState() override { return cssCache; }
    Rtl::Intf<ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "ColorCompCalculator"; }
    std::string GetDataVersion() override;

protected:
    void BeforeCalculate(ICalcInput* input) override;
    Rtl::Intf<ICalcOutput> CreateOutput(ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<ICalcResults>& results) override;
    // In line with BeforeCalculate, which reads the master list and not the subset's sample list;
    // the two have to agree.
    bool UseSubset() override { return false; }

private:
    BaseRuntime::TtcFloatCube FFluorescence, FTemperature;
    BaseRuntime::TtcBooleanArray FDoCompensate;
    // The compensation's own cubes and dye names, kept apart from the experiment's fields because
    // the algorithms receive them through separate setters.
    TCCSmoothedDataRec FData;
    BaseRuntime::TtcStringArray FExpDyeNames;
    // The sample numbers in the store's row order; DoCalculate passes them on unchanged to label
    // the compensated samples.
    TSampleNoArray FFoundSamples;
};

} // namespace BaseModel
