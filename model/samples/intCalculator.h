/*
 * Declares the abstract interfaces through which an analysis describes a computation, has it
 * carried out and reads the answer. A caller gets an ICalculator by name, fills the input from
 * CreateInput and passes it to Calculate, while ICalculationStore pairs inputs with ICalcResults
 * so that earlier work can be found again. Inputs and results grow by virtual inheritance, so an
 * object that has several of these interfaces still holds one shared base. The interfaces ending
 * in Impl derive from Rtl::IInterface alone, so they are reached by an interface query and not by
 * an upcast.
 */
#pragma once
// Calculators: every analysis computes through one. An input names what is to be computed; the calculator
// answers from its calculation store when an equivalent input was computed before (the reuse rule of the
// inputs' CanUseOutput) and computes otherwise. Calculators that store their results write them with the
// experiment, keyed by the data version of their algorithm.

#include "model/intDUDuvModel.h"
#include "model/intRun.h"
#include "model/samples/impZDSample.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <string>
#include <vector>

namespace BaseModel {

TN_DECLARE_NELKO_EXCEPTION(ECalcException, EEMException, 1000);

// Whether and how a calculator keeps its results.
enum TCalcSaveState : std::uint8_t { cssNone, cssCache, cssCacheStore, cssCacheStoreOld };
// States 2 and 3: results are written with the experiment.
inline bool IsStoredSaveState(TCalcSaveState s) { return static_cast<std::uint8_t>(s - 2) < 2; }

using TPositions = std::vector<std::int32_t>;

struct ICalcInput : Rtl::IInterface {
    TN_INTERFACE(ICalcInput, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F01}");
    virtual void StartReading() = 0;
    virtual void StopReading() = 0;
};

// The side of an input that calculators and stores work with. It does not derive from ICalcInput,
// so code holding an ICalcInput pointer must query for it and handle a failed query.
struct ICalcInputImpl : Rtl::IInterface {
    TN_INTERFACE(ICalcInputImpl, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F02}");
    virtual bool GetCalculated() = 0;
    virtual std::string GetCalculatorName() = 0;
    virtual bool GetOldVersion() = 0;
    virtual void SetOldVersion(bool value) = 0;
    virtual void CalculatorUpdated(const std::string& name) = 0;
    // Asked of a stored input: may its results serve the new input?
    virtual bool CanUseOutput(ICalcInput* input) = 0;
    // Returns nothing, so whatever is gathered for the comparison stays inside the input object.
    virtual void GetCompareData() = 0;
    // The return value is the verdict; the text comes back through the reference parameter, so the
    // caller must supply a string.
    virtual bool ReadyToCalculate(std::string& message) = 0;
    virtual void SetCalculated(const std::string& name) = 0;
};

// Initialize is overloaded further down the hierarchy. An interface that adds its own Initialize
// must repeat a using declaration, or this one-argument form is hidden from its callers.
struct ISubsetCalcInput : virtual ICalcInput {
    TN_INTERFACE(ISubsetCalcInput, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F03}");
    virtual std::int32_t GetMaxPossibleSamples() = 0;
    virtual Rtl::Intf<ISampleSubset> GetSampleSubset() = 0;
    virtual void SetMaxPossibleSamples(std::int32_t value) = 0;
    virtual void Initialize(ISampleSubset* subset) = 0;
};

// Both position lists are returned by value: changing a returned vector does not change the input.
struct ISubsetCalcInputImpl : Rtl::IInterface {
    TN_INTERFACE(ISubsetCalcInputImpl, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F04}");
    virtual TPositions GetMasterSamplePositions() = 0;
    virtual TPositions GetSamplePositions() = 0;
    virtual bool GetSubsetOnly() = 0;
    virtual void SetSubsetOnly(bool value) = 0;
};

struct IProgramCalcInput : virtual ISubsetCalcInput {
    TN_INTERFACE(IProgramCalcInput, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F05}");
    virtual std::int32_t GetProgramNo() = 0;
    virtual void SetProgramNo(std::int32_t value) = 0;
};

// The form in which an answer is stored: CalculatePrim hands it back and ICalculationStore keeps
// it beside its input. Callers of Calculate receive an ICalcOutput instead, which is a separate
// interface.
struct ICalcResults : Rtl::IInterface {
    TN_INTERFACE(ICalcResults, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F10}");
    virtual bool GetOldVersion() = 0;
    virtual std::int32_t GetUseCount() = 0;
    virtual void SetOldVersion(bool value) = 0;
    // The count can only be raised through this interface; there is no call to lower or reset it.
    virtual void IncrementUseCount() = 0;
};

struct ISampleErrorResults : virtual ICalcResults {
    TN_INTERFACE(ISampleErrorResults, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F11}");
    virtual TPositions GetErrorPositions() = 0;
    virtual std::vector<std::string> GetErrors() = 0;
    // Takes both lists in one call so that they are replaced together; message i belongs to
    // position i.
    virtual void SetErrorInfo(const TPositions& positions, const std::vector<std::string>& messages) = 0;
};

struct ISampleResults : virtual ISampleErrorResults {
    TN_INTERFACE(ISampleResults, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F12}");
    virtual TPositions GetPositions() = 0;
    virtual void SetPositions(const TPositions& list) = 0;
};

// Carries no methods. A caller of Calculate must query the returned object for the interface that
// holds the values, such as IListCalcOutput, which does not derive from this one.
struct ICalcOutput : Rtl::IInterface {
    TN_INTERFACE(ICalcOutput, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F13}");
};

// One entry of a list output. The data flag is separate from the error text, so test GetHasData
// and do not infer it from an empty error.
struct IBaseOutputData : Rtl::IInterface {
    TN_INTERFACE(IBaseOutputData, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F14}");
    virtual std::string GetError() = 0;
    virtual bool GetHasData() = 0;
    virtual std::int32_t GetPosition() = 0;
};

struct IListCalcOutput : Rtl::IInterface {
    TN_INTERFACE(IListCalcOutput, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F15}");
    virtual std::int32_t GetCount() = 0;
    virtual Rtl::Intf<IBaseOutputData> GetItems(std::int32_t index) = 0;
};

struct ICalculationStore : Rtl::IInterface {
    TN_INTERFACE(ICalculationStore, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F20}");
    virtual void AddCalculation(ICalcInput* input, ICalcResults* results) = 0;
    // Test and fetch are one step: the found results come back through the reference parameter,
    // which is meaningful only when the call returns true.
    virtual bool HasCalculation(ICalcInput* input, Rtl::Intf<ICalcResults>& results) = 0;
    virtual void MakeOldVersion() = 0;
};

// Gives access by index, where ICalculationStore itself can only be asked with an input to match.
struct ICalculationStoreDataAccess : Rtl::IInterface {
    TN_INTERFACE(ICalculationStoreDataAccess, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F21}");
    virtual Rtl::Intf<ICalcResults> GetCalculated(std::int32_t index) = 0;
    virtual std::int32_t GetDataCount() = 0;
    virtual Rtl::Intf<ICalcInput> GetInput(std::int32_t index) = 0;
};

// Declared ahead of its definition because the event type below names it in its signature, and
// ICalculatorImpl in turn uses that event type.
struct ICalculator;
using TBeforeCalculateEvent = Rtl::TMethod<void(ICalculator* calculator, ICalcInput* input)>;

struct ICalculator : Rtl::IInterface {
    TN_INTERFACE(ICalculator, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F30}");
    virtual Rtl::Intf<ICalcOutput> Calculate(ICalcInput* input) = 0;
    // Returns the base interface, so the caller queries for the specific input interface, fills it
    // and then passes the object to Calculate.
    virtual Rtl::Intf<ICalcInput> CreateInput() = 0;
    virtual Rtl::Intf<ICalcOutput> FindOutput(ICalcInput* input) = 0;
    virtual void LoadCompleted() = 0;
    virtual void UseStoredOutput(ICalcInput* input) = 0;
};

struct ICalculatorImpl : Rtl::IInterface {
    TN_INTERFACE(ICalculatorImpl, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F31}");
    virtual TBeforeCalculateEvent GetOnBeforeCalculate() = 0;
    // IsStoredSaveState takes this value and relies on unsigned wrap-around: cssNone (0) becomes
    // 254 and cssCache (1) becomes 255, both failing the "< 2" test, while 2 and 3 become 0 and 1
    // and pass. Reordering or inserting enum values changes which states are written.
    virtual TCalcSaveState GetSaveState() = 0;
    virtual void SetOnBeforeCalculate(TBeforeCalculateEvent value) = 0;
    virtual std::string CalculatorName() = 0;
    // Hands back ICalcResults and not ICalcOutput, which is the type AddCalculation takes.
    virtual void CalculatePrim(ICalcInput* input, Rtl::Intf<ICalcResults>& results) = 0;
    virtual Rtl::Intf<ICalculationStoreDataAccess> GetData() = 0;
    virtual bool ImplementsName(const std::string& name) = 0;
    virtual bool UseDataFrom(const std::string& name) = 0;
    // The verdict travels through the reference parameter, as the method itself returns nothing.
    virtual void VerifyStreamedData(ICalcInput* input, ICalcResults* results, bool& ok) = 0;
    virtual bool Obsolete() = 0;
};

struct ICalculatorMgr;

struct IMgrAware : Rtl::IInterface {
    TN_INTERFACE(IMgrAware, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F32}");
    virtual void SetMgr(ICalculatorMgr* manager) = 0;
};

struct ICalculatorMgr : Rtl::IInterface {
    TN_INTERFACE(ICalculatorMgr, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F40}");
    virtual Rtl::Intf<ICalculator> GetCalculator(const std::string& name) = 0;
    virtual void PreCalculate(IExperimentDataSource* source) = 0;
    virtual void LoadCompleted() = 0;
    // PreCalculate returns nothing, so this is the call that tells whether the jobs are done.
    virtual bool PreCalculateJobsFinished() = 0;
};

struct ICalculatorMgrTestAccess : Rtl::IInterface {
    TN_INTERFACE(ICalculatorMgrTestAccess, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F41}");
    virtual std::int32_t GetCalculatorCount() = 0;
    virtual bool HaveCalculator(const std::string& name) = 0;
};

// The collecting side of pre-calculation: a requestor calls RequestCalculation once per
// calculation it wants, naming the calculator along with the input.
struct IRequestedCalculations : Rtl::IInterface {
    TN_INTERFACE(IRequestedCalculations, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F42}");
    virtual void RequestCalculation(ICalculator* calculator, ICalcInput* input) = 0;
};

// Analysis packages ask, per valid program and active channel, for the calculations their analyses will need.
struct IPreCalculateRequestor : Rtl::IInterface {
    TN_INTERFACE(IPreCalculateRequestor, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F43}");
    // Returns no input despite its name. Requests go out through the last parameter, so one
    // program and channel can lead to none, one or several calculations.
    virtual void CreateInput(IExperimentDataSource* source, std::int32_t programIndex, std::int32_t channel,
                             IRequestedCalculations* requested) = 0;
    // Whether the requestor has anything to ask for program index of the run's program list.
    virtual bool ValidProgram(IBaseRunProgramList* programs, std::int32_t index) = 0;
};

// ---- inputs over acquisitions and channels
struct IBaseAcquisitionStore;
// A forward declaration is enough here, since the interfaces below use these types only through
// pointers and Rtl::Intf in method signatures.
struct IChannel;
struct IDetectionFormat;

struct IAcqCalcInputImpl : Rtl::IInterface {
    TN_INTERFACE(IAcqCalcInputImpl, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F06}");
    // The time of the last acquisition taken when the input was frozen; 0: none taken.
    virtual std::uint32_t GetLastAcqTime() = 0;
};
// Repeats the signature from IAcqCalcInputImpl, so a class deriving from both satisfies them with
// one override.
struct IAcqCalcInputTestAccess : Rtl::IInterface {
    TN_INTERFACE(IAcqCalcInputTestAccess, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F07}");
    virtual std::uint32_t GetLastAcqTime() = 0;
};
struct IAcqStoreCalcInput : virtual IProgramCalcInput {
    TN_INTERFACE(IAcqStoreCalcInput, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F08}");
    virtual Rtl::Intf<IBaseAcquisitionStore> GetAcquisitionStore() = 0;
    virtual void Initialize(IBaseAcquisitionStore* store, ISampleSubset* subset) = 0;
    using ISubsetCalcInput::Initialize;
};
// The counterpart of IAcqStoreCalcInput for data that comes from a provider; the two are siblings,
// so neither converts to the other.
struct IAcqProvCalcInput : virtual IProgramCalcInput {
    TN_INTERFACE(IAcqProvCalcInput, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F09}");
    virtual Rtl::Intf<IAcquisitionProvider> GetAcquisitionProvider() = 0;
    virtual void Initialize(IAcquisitionProvider* provider, ISampleSubset* subset) = 0;
    using ISubsetCalcInput::Initialize;
};
struct IAcqProvCalcInputImpl : Rtl::IInterface {
    TN_INTERFACE(IAcqProvCalcInputImpl, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F0A}");
    virtual std::string GetCCID() = 0;
};
struct IChannelCalcInput : virtual IAcqProvCalcInput {
    TN_INTERFACE(IChannelCalcInput, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F0B}");
    virtual Rtl::Intf<IChannel> GetDenominator() = 0;
    virtual Rtl::Intf<IDetectionFormat> GetDetectionFormat() = 0;
    virtual Rtl::Intf<IChannel> GetNumerator() = 0;
    virtual void SetDenominator(IChannel* channel) = 0;
    virtual void SetDetectionFormat(IDetectionFormat* format) = 0;
    virtual void SetNumerator(IChannel* channel) = 0;
};
// Names a program and a channel pair but no acquisition source. Unlike IAcqProvCalcInputImpl,
// where the CCID can only be read, it is set here by the caller.
struct IProgramChannelCalcInput : virtual IProgramCalcInput {
    TN_INTERFACE(IProgramChannelCalcInput, "{3F1D8A20-5C47-4E0B-9A61-0B2C4D6E8F0C}");
    virtual Rtl::Intf<IChannel> GetDenominator() = 0;
    virtual std::string GetCCID() = 0;
    virtual Rtl::Intf<IChannel> GetNumerator() = 0;
    virtual void SetCCID(const std::string& value) = 0;
    virtual void SetDenominator(IChannel* channel) = 0;
    virtual void SetNumerator(IChannel* channel) = 0;
};

// The calculator class registered under the name, made; ECalcException 1090 when none is registered.
Rtl::Intf<ICalculator> CreateCalculator(const std::string& name);

} // namespace BaseModel
