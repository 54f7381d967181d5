/*
 * Declares the chain that leads from smoothed melting curves to groups. Each step has an input
 * holding an earlier step's output, a calculator, a results object with whole matrices, and an
 * output list with one data item per position. The normalised output feeds the temperature shift,
 * and the shifted output feeds both the difference curves and the scanning, which do not depend on
 * each other. A calculator's BeforeCalculate is handed the input while DoCalculate is handed only
 * the results, so the calculator's fields carry the values between them.
 */
#pragma once
// The gene-scanning calculators with their inputs, results, outputs and per-position data: normalisation (by the
// analysis's windows, or automatic with the calls), temperature shift, difference curves against a base curve,
// scanning (groups, scores and a standard per group) and the scan detector (melt-curve presence with "SYBR").
// None keeps results between calculations but the detector, which caches them in memory.

#include "analysis/framework/impAnlsCalculator.h"
#include "analysis/melting/melt/impMeltCalculator.h"
#include "analysis/melting/scanning/intScanCalculators.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ScanModel {

// The output-data interface's three operations, for a data class whose own interface extends it.
#define TN_SCAN_OUTPUT_DATA_FORWARDS                                                                           \
    std::string GetError() override { return TBaseOutputData::GetError(); }                                   \
    bool GetHasData() override { return TBaseOutputData::GetHasData(); }                                      \
    std::int32_t GetPosition() override { return TBaseOutputData::GetPosition(); }

// ---- normalisation

class TScanNormalizeInput : public BaseModel::TProgramChannelCalcInput, public IScanNormalizeInput {
    // Serves the windowed and the automatic calculator alike, since CreateInput is declared only
    // in their common base. It holds two earlier outputs, sorted and smoothed data, because the
    // library call takes two sets of curves, each with its own axis.
    TN_CLASS(TScanNormalizeInput, BaseModel::TProgramChannelCalcInput, IScanNormalizeInput)
    TN_FORWARD_IINTERFACE(BaseModel::TProgramChannelCalcInput)
public:
    // Returns the stored array itself: a change made through it lands in FCalls without passing
    // SetCalls, so anything that setter does besides storing is skipped.
    MeltModel::TMeltDetectorCallArray& GetCalls() override { return FCalls; }
    // The reference stays good as long as the input lives, but addresses of single elements do
    // not: a change of length through SetPositionsLength can move them.
    std::vector<std::int32_t>& GetPositions() override { return FPositions; }
    double GetPostmeltMaxTemp() override { return FPostmeltMaxTemp; }
    double GetPostmeltMinTemp() override { return FPostmeltMinTemp; }
    double GetPremeltMaxTemp() override { return FPremeltMaxTemp; }
    double GetPremeltMinTemp() override { return FPremeltMinTemp; }
    Rtl::Intf<AnalysisModel::ISmoothOutput> GetSmoothOutput() override { return FSmoothOutput; }
    Rtl::Intf<AnalysisModel::ISortMeltDataOutput> GetSortOutput() override { return FSortOutput; }
    void SetCalls(const MeltModel::TMeltDetectorCallArray& value) override;
    void SetPositionsLength(std::int32_t count) override;
    void SetPostmeltMaxTemp(double value) override;
    void SetPostmeltMinTemp(double value) override;
    void SetPremeltMaxTemp(double value) override;
    void SetPremeltMinTemp(double value) override;
    void SetSmoothOutput(AnalysisModel::ISmoothOutput* value) override;
    void SetSortOutput(AnalysisModel::ISortMeltDataOutput* value) override;

    // The reasons for a refusal go into message. Support::AddReason builds such a text: the first
    // reason stands alone, and each later one follows a line break and a space, so A and then B
    // become two lines.
    bool ReadyToCalculate(std::string& message) override;
    // The program-channel rule, equal calls, the same smoothed data (within 0.001) and the four windows within
    // 0.001; the sorted data and the positions take no part.
    bool InputSame(BaseModel::ICalcInput* input) override;
    // Takes the other input by reference, so unlike InputSame it has no null argument to consider.
    bool SameComputation(BaseModel::TCalcInput& other) override;
    // Only loading is told a version; saving has none to choose from and writes one layout. Values
    // have to be read in the order SaveToStream writes them, so a change to one method needs the
    // matching change in the other, with older layouts told apart by version.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    MeltModel::TMeltDetectorCallArray FCalls;
    std::vector<std::int32_t> FPositions;
    // Starts at -1.0 like the other three limits, whereas results, outputs and calculators start
    // theirs at 0. In InputSame, limits of 80.0 and 80.0005 count as equal, and 80.0 and 80.01 do
    // not.
    double FPostmeltMaxTemp = -1.0;
    double FPostmeltMinTemp = -1.0;
    double FPremeltMaxTemp = -1.0;
    double FPremeltMinTemp = -1.0;
    Rtl::Intf<AnalysisModel::ISmoothOutput> FSmoothOutput;
    Rtl::Intf<AnalysisModel::ISortMeltDataOutput> FSortOutput;
};

// Row i of the curves, row i of the derivative curves and call i belong to the same sample, and
// the positions that go with them are in the base class. One axis serves all rows. Reordering or
// dropping a sample means doing it in every one of these lists.
class TScanNormalizeResults : public BaseModel::TSampleResults, public IScanNormalizeResults {
    TN_CLASS(TScanNormalizeResults, BaseModel::TSampleResults, IScanNormalizeResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    // Returned by value, unlike GetCalls of the input: changing the returned array does not change
    // the results, which takes a SetCalls.
    MeltModel::TMeltDetectorCallArray GetCalls() override { return FCalls; }
    TScanMatrix GetNormalizedDCurves() override { return FDCurves; }
    TScanMatrix GetNormalizedMeltCurves() override { return FCurves; }
    TScanVector GetNormalizedMeltTemps() override { return FTemps; }
    double GetPostmeltMaxTemp() override { return FPostmeltMaxTemp; }
    double GetPostmeltMinTemp() override { return FPostmeltMinTemp; }
    double GetPremeltMaxTemp() override { return FPremeltMaxTemp; }
    double GetPremeltMinTemp() override { return FPremeltMinTemp; }
    void SetCalls(const MeltModel::TMeltDetectorCallArray& value) override { FCalls = value; }
    void SetNormalizedDCurves(const TScanMatrix& value) override { FDCurves = value; }
    void SetNormalizedMeltCurves(const TScanMatrix& value) override { FCurves = value; }
    void SetNormalizedMeltTemps(const TScanVector& value) override { FTemps = value; }
    void SetPostmeltMaxTemp(double value) override { FPostmeltMaxTemp = value; }
    void SetPostmeltMinTemp(double value) override { FPostmeltMinTemp = value; }
    void SetPremeltMaxTemp(double value) override { FPremeltMaxTemp = value; }
    void SetPremeltMinTemp(double value) override { FPremeltMinTemp = value; }
    // The windows and the normalised curves with their axis; derivative curves and calls are not stored.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // What is left out of the stream cannot come back from it, so code that works on a restored
    // object must cope with empty derivative curves and calls.
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    TScanMatrix FCurves;
    TScanVector FTemps;
    TScanMatrix FDCurves;
    // Kept apart from the limits in the input because the two sets can differ: the algorithm
    // replaces its own four limits whenever the library returns four.
    double FPremeltMinTemp = 0;
    double FPremeltMaxTemp = 0;
    double FPostmeltMinTemp = 0;
    double FPostmeltMaxTemp = 0;
    MeltModel::TMeltDetectorCallArray FCalls;
};

// Holds the three vectors for both kinds of normalised data. It implements no data interface
// itself, as each derived class gets IScanBaseNormalizeData through its own interface; that is why
// the getters are repeated below and the vectors are protected. Nothing here changes them after
// construction.
class TScanBaseNormalizeData : public BaseModel::TBaseOutputData {
    TN_CLASS(TScanBaseNormalizeData, BaseModel::TBaseOutputData)
public:
    TScanBaseNormalizeData() = default;
    // The order is curve, axis, derivative, while TScanTmShiftData takes curve, derivative, axis.
    // All three have one type, so a mix-up compiles and shows only as wrong data. The vectors are
    // taken by value and moved into place, which spares a copy when the caller passes a temporary.
    TScanBaseNormalizeData(TScanVector curve, TScanVector temps, TScanVector dcurve, std::int32_t position,
                           bool hasData, const std::string& error)
        : TBaseOutputData(position, hasData, error), FCurve(std::move(curve)), FTemps(std::move(temps)),
          FDCurve(std::move(dcurve)) {}

protected:
    TScanVector FCurve, FTemps, FDCurve;
};

// The windowed kind carries no call. It adds only the comparison, and its constructors are those
// of the base, taken over by the using line.
class TScanNormalizeData : public TScanBaseNormalizeData, public IScanNormalizeData {
    TN_CLASS(TScanNormalizeData, TScanBaseNormalizeData, IScanBaseNormalizeData, IScanNormalizeData)
    TN_FORWARD_IINTERFACE(TScanBaseNormalizeData)
public:
    using TScanBaseNormalizeData::TScanBaseNormalizeData;
    // The interface brings its own declarations of these three operations beside those of
    // TBaseOutputData, so they need bodies here. The forwards name the base explicitly; without
    // that, each would call itself without end.
    TN_SCAN_OUTPUT_DATA_FORWARDS
    TScanVector GetNormalizedMeltCurve() override { return FCurve; }
    TScanVector GetNormalizedMeltTemps() override { return FTemps; }
    TScanVector GetNormalizedDCurve() override { return FDCurve; }
    bool SameAs(BaseModel::IBaseOutputData* other) override;
};

// Adds the call to the three vectors. It declares no SameAs, as opposed to the windowed kind,
// whose output is the one a later input holds.
class TScanAutoNormalizeData : public TScanBaseNormalizeData, public IScanAutoNormalizeData {
    TN_CLASS(TScanAutoNormalizeData, TScanBaseNormalizeData, IScanBaseNormalizeData, IScanAutoNormalizeData)
    TN_FORWARD_IINTERFACE(TScanBaseNormalizeData)
public:
    TScanAutoNormalizeData() = default;
    // The call comes first here, and the remaining arguments keep the order of the base
    // constructor. The call is fixed from then on, as there is no setter.
    TScanAutoNormalizeData(MeltModel::TMeltDetectorCall call, TScanVector curve, TScanVector temps, TScanVector dcurve,
                           std::int32_t position, bool hasData, const std::string& error)
        : TScanBaseNormalizeData(std::move(curve), std::move(temps), std::move(dcurve), position, hasData, error),
          FCall(call) {}
    TN_SCAN_OUTPUT_DATA_FORWARDS
    TScanVector GetNormalizedMeltCurve() override { return FCurve; }
    TScanVector GetNormalizedMeltTemps() override { return FTemps; }
    TScanVector GetNormalizedDCurve() override { return FDCurve; }
    MeltModel::TMeltDetectorCall GetCall() override { return FCall; }

private:
    // Matters only for an object made by the default constructor, which then reads as negative
    // with empty vectors.
    MeltModel::TMeltDetectorCall FCall = MeltModel::mdcNegative;
};

// The windows of a normalisation output.
#define TN_SCAN_WINDOW_FORWARDS                                                                                 \
    std::int32_t GetCount() override { return TListOutput::GetCount(); }                                      \
    double GetPostmeltMaxTemp() override { return FWindows[3]; }                                               \
    double GetPostmeltMinTemp() override { return FWindows[2]; }                                               \
    double GetPremeltMaxTemp() override { return FWindows[1]; }                                                \
    double GetPremeltMinTemp() override { return FWindows[0]; }                                                \
    void SetPostmeltMaxTemp(double value) override { FWindows[3] = value; }                                   \
    void SetPostmeltMinTemp(double value) override { FWindows[2] = value; }                                   \
    void SetPremeltMaxTemp(double value) override { FWindows[1] = value; }                                    \
    void SetPremeltMinTemp(double value) override { FWindows[0] = value; }                                    \
                                                                                                               \
private:                                                                                                       \
    double FWindows[4] = {0, 0, 0, 0};                                                                         \
                                                                                                               \
public:

// Filled through the Impl interface and read by the next step as IScanNormalizeOutput, which has
// no need to know how items are added. The windows belong to the whole list, not to an item, so
// they are set separately from AddData.
class TScanNormalizeOutput : public BaseModel::TListOutput,
                             public IScanNormalizeOutputImpl,
                             public IScanNormalizeOutputTestAccess {
    TN_CLASS(TScanNormalizeOutput, BaseModel::TListOutput, IScanBaseNormalizeOutput, IScanNormalizeOutput,
             IScanNormalizeOutputImpl, IScanNormalizeOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    // Also declares the private FWindows array and then returns to public, so the members after it
    // stay public. Slots 0 to 3 are premelt minimum, premelt maximum, postmelt minimum and
    // postmelt maximum, the order the algorithm uses for its window vector: 60 to 65 and 80 to 85
    // are held as 60, 65, 80, 85. A new order here has to change all eight accessors together.
    TN_SCAN_WINDOW_FORWARDS
    Rtl::Intf<IScanNormalizeData> GetNormalizedData(std::int32_t index) override;
    // Among the outputs declared here only this one and the shifted one have a comparison of their
    // own. They are also the two that later inputs hold, and those inputs have to tell whether
    // they were given the same data.
    bool SameAs(BaseModel::ICalcOutput* other) override;
    // Adds one item. A position without usable data still gets its item, with hasData false and
    // perhaps an error text, so the list keeps its place for every listed position.
    void AddData(const TScanVector& curve, const TScanVector& temps, const TScanVector& dcurve, std::int32_t position,
                 bool hasData, const std::string& error) override;
};

// A separate family from the windowed output: it does not list IScanNormalizeOutput, the type
// TScanTmShiftInput takes, so an automatic output is not handed to the temperature shift directly.
class TScanAutoNormalizeOutput : public BaseModel::TListOutput,
                                 public IScanAutoNormalizeOutputImpl,
                                 public IScanAutoNormalizeOutputTestAccess {
    TN_CLASS(TScanAutoNormalizeOutput, BaseModel::TListOutput, IScanBaseNormalizeOutput, IScanAutoNormalizeOutput,
             IScanAutoNormalizeOutputImpl, IScanAutoNormalizeOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    // Gives this class a window array of its own, with the same slots as in TScanNormalizeOutput;
    // the two classes share the macro and not a base.
    TN_SCAN_WINDOW_FORWARDS
    Rtl::Intf<IScanAutoNormalizeData> GetNormalizedData(std::int32_t index) override;
    void AddData(MeltModel::TMeltDetectorCall call, const TScanVector& curve, const TScanVector& temps,
                 const TScanVector& dcurve, std::int32_t position, bool hasData, const std::string& error) override;
};

#undef TN_SCAN_WINDOW_FORWARDS

// Does the whole normalisation for both calculators, from the input to the results. The derived
// classes choose the kind of output, the name and, for the windowed one, the save state, so a
// change to the calculation here reaches both.
class TScanBaseNormalizeCalculator : public BaseModel::TProgramCalculator {
    TN_CLASS(TScanBaseNormalizeCalculator, BaseModel::TProgramCalculator)
public:
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;

protected:
    // The one step that is handed the input. A value that DoCalculate needs has to be copied into
    // the fields below here, and each of them has to be set anew so that nothing remains from an
    // earlier calculation.
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    // The handle comes by reference, so the method can put a results object into it and the caller
    // sees that object.
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;
    // The items of the output, one per listed position, filled through add (curve, axis, derivative, call).
    template <class Add> void FillOutput(BaseModel::ICalcResults* results, IScanBaseNormalizeOutput* output, Add add);

    // This field and those below mirror the inputs of the normalising algorithm. Call i goes with
    // row i of the curve matrices.
    MeltModel::TMeltDetectorCallArray Calls;
    double PremeltMinTemp = 0;
    double PremeltMaxTemp = 0;
    double PostmeltMinTemp = 0;
    double PostmeltMaxTemp = 0;
    // Goes with Temps, as SmoothFlors goes with SmoothTemps. The two axes are separate inputs of
    // the library and need not have the same length, so a matrix must not be paired with the other
    // one's axis.
    TScanMatrix Flors;
    TScanVector Temps;
    TScanMatrix SmoothFlors;
    TScanVector SmoothTemps;
    TScanMatrix SmoothDFlors;
    TScanVector MeltNoise;
};

class TScanNormalizeCalculator : public TScanBaseNormalizeCalculator {
    TN_CLASS(TScanNormalizeCalculator, TScanBaseNormalizeCalculator)
public:
    // With cssNone the results are neither cached nor stored, so the output object is what a later
    // step has to hold on to.
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssNone; }
    // The text is the key the calculator is known by, and it is the class name without its leading
    // T. Renaming the class does not change it, and changing the text alone breaks lookups by the
    // old one.
    std::string RegistrationName() override { return "ScanNormalizeCalculator"; }

protected:
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
};

// Declares no save state, so unlike the windowed calculator it takes the one it inherits.
class TScanAutoNormalizeCalculator : public TScanBaseNormalizeCalculator {
    TN_CLASS(TScanAutoNormalizeCalculator, TScanBaseNormalizeCalculator)
public:
    std::string RegistrationName() override { return "ScanAutoNormalizeCalculator"; }

protected:
    // FillOutput passes a call to add for both calculators. The automatic output takes it as the
    // first argument of AddData; the windowed one has no place for it.
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
};

// ---- temperature shift

class TScanTmShiftInput : public BaseModel::TProgramChannelCalcInput, public IScanTmShiftInput {
    // Curves and axis are not set one by one: both come with the normalised output, so they cannot
    // get out of step with each other.
    TN_CLASS(TScanTmShiftInput, BaseModel::TProgramChannelCalcInput, IScanTmShiftInput)
    TN_FORWARD_IINTERFACE(BaseModel::TProgramChannelCalcInput)
public:
    // Gives direct access to FCalls, past SetCalls, as in the normalising input.
    MeltModel::TMeltDetectorCallArray& GetCalls() override { return FCalls; }
    void SetCalls(const MeltModel::TMeltDetectorCallArray& value) override;
    Rtl::Intf<IScanNormalizeOutput> GetNormalizedOutput() override { return FNormalizedOutput; }
    void SetNormalizedOutput(IScanNormalizeOutput* value) override;
    double GetTmShiftLevel() override { return FTmShiftLevel; }
    void SetTmShiftLevel(double value) override;

    bool ReadyToCalculate(std::string& message) override;
    // The program-channel rule, levels within 0.001 and the same normalised output (or none on both sides); the
    // calls take no part.
    bool InputSame(BaseModel::ICalcInput* input) override;
    bool SameComputation(BaseModel::TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    MeltModel::TMeltDetectorCallArray FCalls;
    // Two inputs that both lack this output can still be the same, whereas TDifferenceInput calls
    // inputs without their output different. The rules are not alike, so do not merge the two
    // comparisons.
    Rtl::Intf<IScanNormalizeOutput> FNormalizedOutput;
    double FTmShiftLevel = 0.0;
};

class TScanTmShiftResults : public BaseModel::TSampleResults, public IScanTmShiftResults {
    TN_CLASS(TScanTmShiftResults, BaseModel::TSampleResults, IScanTmShiftResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    TScanMatrix GetShiftedMeltCurves() override { return FCurves; }
    void SetShiftedMeltCurves(const TScanMatrix& value) override { FCurves = value; }
    TScanMatrix GetShiftedDCurves() override { return FDCurves; }
    void SetShiftedDCurves(const TScanMatrix& value) override { FDCurves = value; }
    TScanVector GetShiftedMeltTemps() override { return FTemps; }
    void SetShiftedMeltTemps(const TScanVector& value) override { FTemps = value; }
    // The shifted curves and their axis; the derivative curves are not stored.
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // Has to stay in step with LoadFromStream, value by value. A newly stored field needs a new
    // version there, or older streams would be read out of place.
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    // Both matrices have one row per sample and share the axis in FTemps. The data items made for
    // single positions each have an axis member of their own.
    TScanMatrix FCurves, FDCurves;
    TScanVector FTemps;
};

// One position's shifted curves, set by the constructor and not changed afterwards, so a later
// step can read an item without watching for changes.
class TScanTmShiftData : public BaseModel::TBaseOutputData, public IScanTmShiftData {
    TN_CLASS(TScanTmShiftData, BaseModel::TBaseOutputData, IScanTmShiftData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TScanTmShiftData() = default;
    // Derivative before axis, the other way round from the normalised data. The compiler cannot
    // notice a swap, as both are TScanVector.
    TScanTmShiftData(TScanVector curve, TScanVector dcurve, TScanVector temps, std::int32_t position, bool hasData,
                     const std::string& error)
        : TBaseOutputData(position, hasData, error), FCurve(std::move(curve)), FDCurve(std::move(dcurve)),
          FTemps(std::move(temps)) {}
    TN_SCAN_OUTPUT_DATA_FORWARDS
    TScanVector GetShiftedMeltCurve() override { return FCurve; }
    TScanVector GetShiftedDCurve() override { return FDCurve; }
    TScanVector GetShiftedMeltTemps() override { return FTemps; }
    bool SameAs(BaseModel::IBaseOutputData* other) override;
    // The curve itself, for the calculators that read every row.
    const TScanVector& Curve() const { return FCurve; }

private:
    // Curve returns a reference to FCurve, which ends with this object: keep the item alive while
    // the reference is in use. GetShiftedMeltCurve returns by value and has no such limit.
    TScanVector FCurve, FDCurve, FTemps;
};

// The one output with two consumers: the difference input and the scanning input both hold it. A
// change to its items or its comparison therefore affects both steps.
class TScanTmShiftOutput : public BaseModel::TListOutput,
                           public IScanTmShiftOutput,
                           public IScanTmShiftOutputImpl,
                           public IScanTmShiftOutputTestAccess {
    TN_CLASS(TScanTmShiftOutput, BaseModel::TListOutput, IScanTmShiftOutput, IScanTmShiftOutputImpl,
             IScanTmShiftOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    // The index is a place in the list, not a plate position; the item's GetPosition gives that.
    // Support::IndexIn turns one into the other: in a list of 5 and 9, position 9 is index 1, and
    // position 7 gives -1, which has to be caught before it is used here.
    Rtl::Intf<IScanTmShiftData> GetShiftedData(std::int32_t index) override;
    // The output interface asks for a count of its own, which the list already has. The explicit
    // TListOutput is needed, since a plain GetCount would call this same method again.
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    bool SameAs(BaseModel::ICalcOutput* other) override;
    void AddData(const TScanVector& curve, const TScanVector& dcurve, const TScanVector& temps, std::int32_t position,
                 bool hasData, const std::string& error) override;
};

// Puts the inputs of the temperature shift into its fields and leaves the numeric work to the
// library behind the algorithm interface.
class TScanTmShiftCalculator : public BaseModel::TProgramCalculator {
    TN_CLASS(TScanTmShiftCalculator, BaseModel::TProgramCalculator)
public:
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssNone; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "ScanTmShiftCalculator"; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;

private:
    // Call i goes with row i of NormalizedFlors. In the library call positive becomes 1 and
    // everything else -1, so finer distinctions between calls have no effect on the shift.
    MeltModel::TMeltDetectorCallArray Calls;
    double TmShiftLevel = 0;
    TScanMatrix NormalizedFlors;
    // One axis for all rows of NormalizedFlors, sent to the library as a column.
    TScanVector Temps;
};

// ---- difference curves

class TDifferenceInput : public BaseModel::TProgramChannelCalcInput, public IDifferenceInput {
    TN_CLASS(TDifferenceInput, BaseModel::TProgramChannelCalcInput, IDifferenceInput)
    TN_FORWARD_IINTERFACE(BaseModel::TProgramChannelCalcInput)
public:
    // Starts at -1, which is no valid index into a list, so an input without a chosen base curve
    // does not silently point at the first one.
    std::int32_t GetBasisIndex() override { return FBasisIndex; }
    void SetBasisIndex(std::int32_t value) override;
    Rtl::Intf<IScanTmShiftOutput> GetTmShiftOutput() override { return FTmShiftOutput; }
    void SetTmShiftOutput(IScanTmShiftOutput* value) override;

    bool ReadyToCalculate(std::string& message) override;
    // The program-channel rule, equal base indexes and the same shift output (none on either side: different).
    bool InputSame(BaseModel::ICalcInput* input) override;
    bool SameComputation(BaseModel::TCalcInput& other) override;
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    std::int32_t FBasisIndex = -1;
    // Supplies the curves and the axis for the subtraction. A fresh input has none, and by the
    // rule above it then equals no other input, not even another fresh one.
    Rtl::Intf<IScanTmShiftOutput> FTmShiftOutput;
};

// Holds difference curves and their axis and, unlike the normalised and shifted results, no
// derivative curves.
class TDifferenceResults : public BaseModel::TSampleResults, public IDifferenceResults {
    TN_CLASS(TDifferenceResults, BaseModel::TSampleResults, IDifferenceResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    TScanMatrix GetDifferenceMeltCurves() override { return FCurves; }
    void SetDifferenceMeltCurves(const TScanMatrix& value) override { FCurves = value; }
    TScanVector GetDifferenceMeltTemps() override { return FTemps; }
    void SetDifferenceMeltTemps(const TScanVector& value) override { FTemps = value; }
    void LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) override;
    // The counterpart of LoadFromStream; both must treat the same values in the same order.
    void SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) override;

private:
    TScanMatrix FCurves;
    TScanVector FTemps;
};

class TDifferenceData : public BaseModel::TBaseOutputData, public IDifferenceData {
    TN_CLASS(TDifferenceData, BaseModel::TBaseOutputData, IDifferenceData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TDifferenceData() = default;
    // No derivative here: curve, then axis. Both are of one type, so the order is left to the
    // caller's care.
    TDifferenceData(TScanVector curve, TScanVector temps, std::int32_t position, bool hasData, const std::string& error)
        : TBaseOutputData(position, hasData, error), FCurve(std::move(curve)), FTemps(std::move(temps)) {}
    TN_SCAN_OUTPUT_DATA_FORWARDS
    TScanVector GetDifferenceMeltCurve() override { return FCurve; }
    TScanVector GetDifferenceMeltTemps() override { return FTemps; }

private:
    TScanVector FCurve, FTemps;
};

// An end of the chain: no input declared here holds a difference output, and the class declares no
// comparison of its own.
class TDifferenceOutput : public BaseModel::TListOutput,
                          public IDifferenceOutput,
                          public IDifferenceOutputImpl,
                          public IDifferenceOutputTestAccess {
    TN_CLASS(TDifferenceOutput, BaseModel::TListOutput, IDifferenceOutput, IDifferenceOutputImpl,
             IDifferenceOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    Rtl::Intf<IDifferenceData> GetDifferenceData(std::int32_t index) override;
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    void AddData(const TScanVector& curve, const TScanVector& temps, std::int32_t position, bool hasData,
                 const std::string& error) override;
};

class TDifferenceCalculator : public BaseModel::TProgramCalculator {
    TN_CLASS(TDifferenceCalculator, BaseModel::TProgramCalculator)
public:
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssNone; }
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "DifferenceCalculator"; }

protected:
    // Copies the base index and the shifted curves out of the input, since the calculation itself
    // is not handed it.
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;

private:
    // Starts at 0, not at -1 as in the input. That is only a placeholder until BeforeCalculate has
    // run and must not be taken for a chosen base curve.
    std::int32_t BasisIndex = 0;
    TScanMatrix ShiftedCurves;
    TScanVector Temps;
};

// ---- scanning

class TScanningInput : public BaseModel::TProgramChannelCalcInput, public IScanningInput {
    TN_CLASS(TScanningInput, BaseModel::TProgramChannelCalcInput, IScanningInput)
    TN_FORWARD_IINTERFACE(BaseModel::TProgramChannelCalcInput)
public:
    // Returned by value, in contrast to the two inputs above: editing the returned array changes
    // nothing here, so new calls go in through SetCalls.
    MeltModel::TMeltDetectorCallArray GetCalls() override { return FCalls; }
    void SetCalls(const MeltModel::TMeltDetectorCallArray& value) override;
    // There is no setter; callers fill the list through this reference. The three lists of
    // standards below work the same way.
    std::vector<std::int32_t>& GetIncludedLocations() override { return FIncludedLocations; }
    // Decides how the library's answer is read, not what is sent: canonical takes the second
    // column for the groups, any other mode the first. It also decides whether one standard is
    // returned or one per group.
    GroupingModel::TgrStandardMode GetKindOfStandard() override { return FKindOfStandard; }
    void SetKindOfStandard(GroupingModel::TgrStandardMode value) override;
    double GetMaxTemp() override { return FMaxTemp; }
    void SetMaxTemp(double value) override;
    double GetMinTemp() override { return FMinTemp; }
    void SetMinTemp(double value) override;
    double GetSensitivity() override { return FSensitivity; }
    void SetSensitivity(double value) override;
    // Locations, groups and names run side by side: entry i of each describes the same standard.
    // Add or remove a standard in all three, because nothing in these accessors keeps their
    // lengths equal.
    std::vector<std::int32_t>& GetStandardLocations() override { return FStandardLocations; }
    std::vector<std::int32_t>& GetStandardGroups() override { return FStandardGroups; }
    std::vector<std::string>& GetStandardNames() override { return FStandardNames; }
    Rtl::Intf<IScanTmShiftOutput> GetTmShiftOutput() override { return FTmShiftOutput; }
    void SetTmShiftOutput(IScanTmShiftOutput* value) override;

    bool ReadyToCalculate(std::string& message) override;
    bool InputSame(BaseModel::ICalcInput* input) override;
    bool SameComputation(BaseModel::TCalcInput& other) override;

private:
    MeltModel::TMeltDetectorCallArray FCalls;
    std::vector<std::int32_t> FIncludedLocations;
    GroupingModel::TgrStandardMode FKindOfStandard = GroupingModel::smAutoGroup;
    double FMaxTemp = -1.0;
    // Sent to the library together with the maximum as one pair, minimum first. The -1.0 here and
    // in the two fields around it is the value before anything is set.
    double FMinTemp = -1.0;
    double FSensitivity = -1.0;
    std::vector<std::int32_t> FStandardLocations;
    std::vector<std::int32_t> FStandardGroups;
    std::vector<std::string> FStandardNames;
    Rtl::Intf<IScanTmShiftOutput> FTmShiftOutput;
};

// Group and score have one entry per scanned sample and come from the same loop of the algorithm,
// so they are equally long. The group count and the standards describe the whole run and have
// lengths of their own.
class TScanningResults : public BaseModel::TSampleResults, public IScanningResults {
    TN_CLASS(TScanningResults, BaseModel::TSampleResults, IScanningResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    // These are the numbers after the algorithm's replacement: a raw -3 is stored as 4 in
    // canonical mode and as 8 otherwise, a raw 0 as 3 or 7. Code that compares groups has to know
    // the mode.
    std::vector<std::int32_t> GetGroup() override { return FGroup; }
    void SetGroup(const std::vector<std::int32_t>& value) override { FGroup = value; }
    // Do not run through this with GetNumGroups as the limit: in canonical mode it has a single
    // entry even when there are more groups.
    std::vector<std::int32_t> GetGroupStandards() override { return FGroupStandards; }
    void SetGroupStandards(const std::vector<std::int32_t>& value) override { FGroupStandards = value; }
    std::int32_t GetNumGroups() override { return FNumGroups; }
    void SetNumGroups(std::int32_t value) override { FNumGroups = value; }
    std::vector<double> GetScore() override { return FScore; }
    void SetScore(const std::vector<double>& value) override { FScore = value; }

private:
    std::vector<std::int32_t> FGroup;
    std::vector<std::int32_t> FGroupStandards;
    std::int32_t FNumGroups = 0;
    std::vector<double> FScore;
};

class TScanningData : public BaseModel::TBaseOutputData, public IScanningData {
    TN_CLASS(TScanningData, BaseModel::TBaseOutputData, IScanningData)
    TN_FORWARD_IINTERFACE(BaseModel::TBaseOutputData)
public:
    TScanningData() = default;
    // Integer, double, integer and bool convert into each other silently, so swapping group and
    // score or score and position still compiles, and a score put in the group's place loses its
    // fraction.
    TScanningData(std::int32_t group, double score, std::int32_t position, bool hasData, const std::string& error)
        : TBaseOutputData(position, hasData, error), FGroup(group), FScore(score) {}
    TN_SCAN_OUTPUT_DATA_FORWARDS
    std::int32_t GetGroup() override { return FGroup; }
    double GetScore() override { return FScore; }

private:
    // Stands for an item without a group: the algorithm never returns 0, as it turns that code
    // into 3 or 7.
    std::int32_t FGroup = 0;
    double FScore = 0;
};

// Besides its items the list carries two values for the whole run, the group count and the
// standards. AddData takes neither of them, so whoever fills the list has to set both as well, or
// they stay 0 and empty.
class TScanningOutput : public BaseModel::TListOutput,
                        public IScanningOutput,
                        public IScanningOutputImpl,
                        public IScanningOutputTestAccess {
    TN_CLASS(TScanningOutput, BaseModel::TListOutput, IScanningOutput, IScanningOutputImpl, IScanningOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    std::vector<std::int32_t> GetGroupStandards() override { return FGroupStandards; }
    std::int32_t GetNumGroups() override { return FNumGroups; }
    Rtl::Intf<IScanningData> GetScanningData(std::int32_t index) override;
    // Only the sample's own result goes in here; what its group's standard is has to be looked up
    // in the list-wide values.
    void AddData(std::int32_t group, double score, std::int32_t position, bool hasData,
                 const std::string& error) override;
    void SetGroupStandards(const std::vector<std::int32_t>& value) override { FGroupStandards = value; }
    void SetNumGroups(std::int32_t value) override { FNumGroups = value; }

private:
    std::vector<std::int32_t> FGroupStandards;
    std::int32_t FNumGroups = 0;
};

// Declares no save state of its own and so takes the inherited one. Samples and standards reach
// the library as separate sets of curves, which is why the fields below fall into two halves.
class TScanningCalculator : public BaseModel::TProgramCalculator {
    TN_CLASS(TScanningCalculator, BaseModel::TProgramCalculator)
public:
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    std::string RegistrationName() override { return "ScanningCalculator"; }

protected:
    void BeforeCalculate(BaseModel::ICalcInput* input) override;
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;

private:
    MeltModel::TMeltDetectorCallArray Calls;
    // Tells which positions take part. The rows of Flors and the entries of Calls have to follow
    // one common order, since the library gets them as separate arrays and returns one row per
    // sample.
    std::vector<std::int32_t> IncludedLocations;
    TScanMatrix Flors;
    TScanVector Temps;
    // Handed on as the algorithm's Method, where canonical is the only value tested.
    GroupingModel::TgrStandardMode KindOfStandard = GroupingModel::smAutoGroup;
    double MaxTemp = 0;
    double MinTemp = 0;
    double Sensitivity = 0;
    std::vector<std::int32_t> StandardLocations;
    TScanMatrix StdFlors;
    // A matrix, because each standard has an axis of its own, while the samples in Flors share the
    // single one in Temps. Rows of unequal length are filled with zeros before the call: with
    // lengths 3 and 2 the second standard gets a third point at temperature 0 with fluorescence 0.
    TScanMatrix StdTemps;
    std::vector<std::int32_t> StdGroups;
    // Entry i names row i of StdFlors and StdTemps and goes with entry i of StdGroups; the library
    // gets all four as separate arrays.
    std::vector<std::string> StdNames;
};

// ---- the scan detector

class TScanDetectResults : public BaseModel::TSampleResults, public IScanDetectResults {
    // Keeps two sets of curves, differential and smoothed, each with its own axis, beside one list
    // of calls. Read a curve only against the axis of its own set.
    TN_CLASS(TScanDetectResults, BaseModel::TSampleResults, IScanDetectResults)
    TN_FORWARD_IINTERFACE(BaseModel::TSampleResults)
public:
    MeltModel::TMeltDetectorCallArray GetCalls() override { return FCalls; }
    TScanMatrix GetDiffMeltingCurves() override { return FDiffCurves; }
    TScanVector GetDiffMeltingTemps() override { return FDiffTemps; }
    TScanMatrix GetSmoothCurves() override { return FSmoothCurves; }
    TScanVector GetSmoothTemps() override { return FSmoothTemps; }
    void SetCalls(const MeltModel::TMeltDetectorCallArray& value) override { FCalls = value; }
    void SetDiffMeltingCurves(const TScanMatrix& value) override { FDiffCurves = value; }
    void SetDiffMeltingTemps(const TScanVector& value) override { FDiffTemps = value; }
    void SetSmoothCurves(const TScanMatrix& value) override { FSmoothCurves = value; }
    void SetSmoothTemps(const TScanVector& value) override { FSmoothTemps = value; }

private:
    MeltModel::TMeltDetectorCallArray FCalls;
    TScanMatrix FDiffCurves, FSmoothCurves;
    TScanVector FDiffTemps, FSmoothTemps;
};

// Adds the smoothed curve to the melt data item. Having no default constructor, unlike the other
// data classes here, it can be made only with all its values.
class TScanDetectData : public MeltModel::TTMData, public IScanDetectData {
    TN_CLASS(TScanDetectData, MeltModel::TTMData, IScanDetectData)
    TN_FORWARD_IINTERFACE(MeltModel::TTMData)
public:
    // Only the call and the differential curve reach the base; the five leading values stay empty
    // and the sixth is 0, so the inherited parts fed by them hold no findings. The smoothed pair
    // comes first here and the differential pair after the call.
    TScanDetectData(TScanVector smoothCurve, TScanVector smoothTemps, MeltModel::TMeltDetectorCall call,
                    const TScanVector& diffCurve, const TScanVector& diffTemps, std::int32_t position, bool hasData,
                    const std::string& error)
        : TTMData({}, {}, {}, {}, {}, 0, call, diffCurve, diffTemps, position, hasData, error),
          FSmoothCurve(std::move(smoothCurve)), FSmoothTemps(std::move(smoothTemps)) {}
    TScanVector GetSmoothCurve() override { return FSmoothCurve; }
    TScanVector GetSmoothTemps() override { return FSmoothTemps; }

private:
    TScanVector FSmoothCurve, FSmoothTemps;
};

class TScanDetectOutput : public BaseModel::TListOutput,
                          public IScanDetectOutput,
                          public IScanDetectOutputImpl,
                          public IScanDetectOutputTestAccess {
    TN_CLASS(TScanDetectOutput, BaseModel::TListOutput, IScanDetectOutput, IScanDetectOutputImpl,
             IScanDetectOutputTestAccess)
    TN_FORWARD_IINTERFACE(BaseModel::TListOutput)
public:
    std::int32_t GetCount() override { return TListOutput::GetCount(); }
    Rtl::Intf<IScanDetectData> GetData(std::int32_t index) override;
    // Takes the differential pair before the smoothed one, the reverse of the item's constructor.
    // The four vectors have one type, so passing them on in the same order would swap the curves
    // unnoticed.
    void AddData(MeltModel::TMeltDetectorCall call, const TScanVector& diffCurve, const TScanVector& diffTemps,
                 const TScanVector& smoothCurve, const TScanVector& smoothTemps, std::int32_t position, bool hasData,
                 const std::string& error) override;
};

// Stands beside the chain and takes no normalised or shifted output. It has no fields and no
// BeforeCalculate of its own, so the preparation of its data is left to the smoothing base class.
class TScanDetectorCalculator : public AnalysisModel::TNeedMeltSmoothCalculator {
    TN_CLASS(TScanDetectorCalculator, AnalysisModel::TNeedMeltSmoothCalculator)
public:
    // The one calculator here that asks for caching: its results can be used again, so they must
    // not be changed after the calculation.
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssCache; }
    // The melt calculators' channel input.
    Rtl::Intf<BaseModel::ICalcInput> CreateInput() override;
    // Not the class name without its T, as with the other calculators: the key says Detect where
    // the class says Detector. A lookup has to use this spelling.
    std::string RegistrationName() override { return "ScanDetectCalculator"; }

protected:
    Rtl::Intf<BaseModel::ICalcOutput> CreateOutput(BaseModel::ICalcResults* results) override;
    void DoCalculate(Rtl::Intf<BaseModel::ICalcResults>& results) override;
};

// A smoothing calculator whose results are neither cached nor stored; nothing registers or creates it.
class TScanSmoothCalculator : public AnalysisModel::TMeltSmoothCalculator {
    TN_CLASS(TScanSmoothCalculator, AnalysisModel::TMeltSmoothCalculator)
public:
    // The only thing that differs from the smoothing base. The registration name is inherited too,
    // so registering this class would need a name of its own to be told apart from the base.
    BaseModel::TCalcSaveState GetSaveState() override { return BaseModel::cssNone; }
};

} // namespace ScanModel
