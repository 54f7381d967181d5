/*
 * Declares the data a run works on and the activities that carry it out. Programs and lists grow
 * through virtual factories, so AddSegment and AddProgram fit whatever types a derived class
 * creates. The cycling, seek and adjust activities guard the state that other threads may touch
 * with locks or atomics, whereas the programs, segments and the run activity's own properties have
 * none. Those are therefore to be filled in before the run is executed, which is when the run
 * hands its settings to the sub-activities.
 */
#pragma once
// The family-independent thermocycler layer: segments, programs and program lists, and the run with its three
// sub-activities (adjust the temperature, seek the samples, cycle through the programs). Requests that other
// threads post to a running cycling activity are carried out on the activity's own thread at its next turn.

#include "instrument/xrl/impXRL.h"

#include <mutex>
#include <vector>

namespace DeviceModel::impThermoCycler {

using impXRL::IController;
using intXRL::IControllerActivity;

// A plain holder of one segment's settings. Values are stored without range checks or locking, so
// whoever fills it in answers for sensible numbers.
class TThermoCyclerSegment : public BaseRuntime::TIntfPersistent, public virtual intXRL::IThermoCyclerSegment {
    TN_CLASS(TThermoCyclerSegment, BaseRuntime::TIntfPersistent, intXRL::IThermoCyclerSegment, intXRL::ISegment)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TThermoCyclerSegment() = default;
    intXRL::TTCAcquisitionMode GetAcquisitionMode() override { return FAcquisitionMode; }
    std::uint16_t GetHold() override { return FHold; }
    // The high and low bytes split the 16-bit hold value: 300 is 0x012C, which gives 1 here and 44
    // from GetHoldLow.
    std::uint8_t GetHoldHigh() override { return static_cast<std::uint8_t>(FHold >> 8); }
    std::uint8_t GetHoldLow() override { return static_cast<std::uint8_t>(FHold & 0xFF); }
    double GetRampRate() override { return FRampRate; }
    std::int32_t GetStepDelay() override { return FStepDelay; }
    double GetStepSize() override { return FStepSize; }
    std::int32_t GetTarget() override { return FTarget; }
    std::int32_t GetTarget2() override { return FTarget2; }
    void SetAcquisitionMode(intXRL::TTCAcquisitionMode value) override { FAcquisitionMode = value; }
    void SetHold(std::uint16_t value) override { FHold = value; }
    void SetRampRate(double value) override { FRampRate = value; }
    void SetStepDelay(std::int32_t value) override { FStepDelay = value; }
    void SetStepSize(double value) override { FStepSize = value; }
    void SetTarget(std::int32_t value) override { FTarget = value; }
    void SetTarget2(std::int32_t value) override { FTarget2 = value; }

private:
    intXRL::TTCAcquisitionMode FAcquisitionMode = intXRL::amNone;
    // Sixteen bits wide, so the largest hold is 65535; a larger number passed to SetHold would be
    // cut by the conversion.
    std::uint16_t FHold = 0;
    double FRampRate = 0;
    std::int32_t FStepDelay = 0;
    double FStepSize = 0;
    std::int32_t FTarget = 0;
    std::int32_t FTarget2 = 0;
};

// A named list of segments with a cycle count. This base creates no segments of its own: a derived
// class has to override CreateSegment before AddSegment appends anything usable.
class TProgram : public BaseRuntime::TIntfPersistent, public virtual intXRL::IProgram {
    TN_CLASS(TProgram, BaseRuntime::TIntfPersistent, intXRL::IProgram)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TProgram();
    ~TProgram() override;
    // CreateSegment, appended (also when it is nothing) and returned.
    Rtl::Intf<intXRL::ISegment> AddSegment() override;
    // Nothing here.
    Rtl::Intf<intXRL::ISegment> CreateSegment() override { return {}; }
    std::int32_t GetCycles() override { return FCycles; }
    void SetCycles(std::int32_t value) override { FCycles = value; }
    std::string GetName() override { return FName; }
    void SetName(const std::string& value) override { FName = value; }
    // Hands out the raw pointer without adding a reference. A caller who needs the list beyond the
    // program's life must take a reference itself.
    Rtl::TInterfaceList* GetSegments() override { return FSegments; }

private:
    std::int32_t FCycles = 0;
    std::string FName = "Program";
    // Held by one reference that the constructor adds and the destructor releases; a raw pointer
    // does neither by itself.
    Rtl::TInterfaceList* FSegments;
};

// Overrides only the factory; the inherited AddSegment then appends thermocycler segments.
class TThermoCyclerProgram : public TProgram, public virtual intXRL::IThermoCyclerProgram {
    TN_CLASS(TThermoCyclerProgram, TProgram, intXRL::IThermoCyclerProgram)
public:
    TThermoCyclerProgram() = default;
    Rtl::Intf<intXRL::ISegment> CreateSegment() override;
};

// The programs of one experiment in the order they were added. It follows the same pattern as
// TProgram: a derived class supplies the factory, and the base appends what that returns.
class TProgramsList : public BaseRuntime::TIntfPersistent, public intXRL::IProgramsList {
    TN_CLASS(TProgramsList, BaseRuntime::TIntfPersistent, intXRL::IProgramsList)
    TN_FORWARD_IINTERFACE(BaseRuntime::TIntfPersistent)
public:
    TProgramsList();
    ~TProgramsList() override;
    // Appends whatever CreateProgram returns, so without an override the list gains an empty entry
    // and the caller gets nothing back.
    Rtl::Intf<intXRL::IProgram> AddProgram() override;
    // Nothing here; families create their programs.
    Rtl::Intf<intXRL::IProgram> CreateProgram() override { return {}; }
    std::string GetExperimentUID() override { return FExperimentUID; }
    // The raw pointer carries no added reference and is good only as long as this object or
    // another holder keeps the list.
    Rtl::TInterfaceList* GetItems() override { return FItems; }
    void SetExperimentUID(const std::string& value) override { FExperimentUID = value; }

private:
    std::string FExperimentUID;
    // One reference is taken by hand in the constructor and released in the destructor.
    Rtl::TInterfaceList* FItems;
};

// Steps through the programs while other threads may change its course. Two locks divide its
// state: the controller's request lock covers the program number and the waiting requests, and
// FEventLock covers the handlers and the program list. DoBeforeProcessMessages takes FEventLock
// while it holds the request lock, so code that holds FEventLock must not ask for the request
// lock.
class TTCCyclingActivity : public impXRL::TMessageLoopActivity, public virtual intXRL::ITCCyclingActivity {
    TN_CLASS(TTCCyclingActivity, impXRL::TMessageLoopActivity, intXRL::ITCCyclingActivity,
             intXRL::IThermoCyclerActivity)
public:
    explicit TTCCyclingActivity(IController* aController) : impXRL::TMessageLoopActivity(aController) {}

    std::int32_t GetAccumulatedTime() override { return FAccumulatedTime.load(); }
    intXRL::TAcquisitionMethod GetOnAcquisition() override;
    intXRL::TActivityMethod GetOnEndRun() override;
    intXRL::TNextProgramMethod GetOnNextProgram() override;
    intXRL::TNextSegmentMethod GetOnNextSegment() override;
    intXRL::TTimeTemperatureMethod GetOnTemperature() override;
    // Returns a counted reference taken under FEventLock, so the list stays alive for the caller
    // even if SetPrograms replaces it meanwhile.
    Rtl::Intf<intXRL::IProgramsList> GetPrograms() override;
    void SetOnAcquisition(const intXRL::TAcquisitionMethod& value) override;
    void SetOnEndRun(const intXRL::TActivityMethod& value) override;
    void SetOnNextProgram(const intXRL::TNextProgramMethod& value) override;
    void SetOnNextSegment(const intXRL::TNextSegmentMethod& value) override;
    void SetOnTemperature(const intXRL::TTimeTemperatureMethod& value) override;
    void SetPrograms(intXRL::IProgramsList* value) override;
    // From any thread: passed on at the activity's next turn. A negative count is an assertion failure.
    void AddCycles(std::int32_t aCycles) override;
    // From any thread: passed on at the activity's next turn.
    void EndProgram() override;
    intXRL::TAdditionalCyclesMethod GetOnAdditionalCycles() override;
    intXRL::TEndProgramMethod GetOnEndProgram() override;
    intXRL::TEndSegmentMethod GetOnEndSegment() override;
    bool GetReStarting() override { return FReStarting.load(); }
    void SetOnAdditionalCycles(const intXRL::TAdditionalCyclesMethod& value) override;
    void SetOnEndProgram(const intXRL::TEndProgramMethod& value) override;
    void SetOnEndSegment(const intXRL::TEndSegmentMethod& value) override;
    void SetReStarting(bool value) override { FReStarting.store(value); }

    // Takes the request lock for reading; it is 0 again each time the activity executes.
    std::int32_t GetProgramNo();
    // A negative number is an assertion failure.
    void SetProgramNo(std::int32_t aProgramNo);

    // Passes the record on unchanged to the acquisition handler; without a handler the record is
    // dropped.
    virtual void HandleAcquisition(Rtl::IInterface* aSender, const intXRL::TDataAcqRec& aRec);
    // Reports the time and temperature of the record to the handler, if one is set. The sender is
    // not used.
    virtual void HandleTemperature(Rtl::IInterface* aSender, const intXRL::TTempRec& aRec);

protected:
    // Clears the requests and the program number, then runs the inherited message loop.
    void DoExecute() override;
    // The only place where noted requests go to the controller, which keeps those calls off the
    // threads that made the requests.
    void DoBeforeProcessMessages() override;

private:
    // Zero means that no request is waiting.
    std::int32_t FPendingCycles = 0;          // under the request lock
    // The program that was current when the cycles were requested. It becomes -1 when the request
    // came too late, and the handler is told so by that value.
    std::int32_t FPendingCyclesProgramNo = 0; // under the request lock
    bool FEndProgramRequested = false;        // under the request lock
    std::int32_t FProgramNo = 0;              // under the request lock
    // Atomic, so it can be read from another thread without either lock.
    std::atomic<std::int32_t> FAccumulatedTime{0};
    std::atomic<bool> FReStarting{false};
    // Held only while a handler or the program list is copied or replaced, not while a handler
    // runs. It is not recursive, so calling a handler under it could deadlock as soon as that
    // handler touched an event.
    std::mutex FEventLock;
    intXRL::TAcquisitionMethod FOnAcquisition;
    intXRL::TAdditionalCyclesMethod FOnAdditionalCycles;
    intXRL::TActivityMethod FOnEndRun;
    intXRL::TNextProgramMethod FOnNextProgram;
    intXRL::TNextSegmentMethod FOnNextSegment;
    intXRL::TTimeTemperatureMethod FOnTemperature;
    intXRL::TEndProgramMethod FOnEndProgram;
    intXRL::TEndSegmentMethod FOnEndSegment;
    Rtl::Intf<intXRL::IProgramsList> FPrograms;
};

// Looks for samples and keeps which positions hold one. FLock guards the count, the positions and
// the handlers together, so a reader on another thread does not meet a half-updated list.
class TTCSeekSamplesActivity : public impXRL::TMessageLoopActivity, public virtual intXRL::ITCSeekSamplesActivity {
    TN_CLASS(TTCSeekSamplesActivity, impXRL::TMessageLoopActivity, intXRL::ITCSeekSamplesActivity,
             intXRL::IThermoCyclerActivity)
public:
    explicit TTCSeekSamplesActivity(IController* aController) : impXRL::TMessageLoopActivity(aController) {}

    // Seeking keeps no accumulated time, so the answer is a constant 0.
    std::int32_t GetAccumulatedTime() override { return 0; }
    bool GetControllerAbortedSeek() override { return FControllerAbortedSeek.load(); }
    std::int32_t GetFoundCount() override;
    intXRL::TActivityMethod GetOnSeekAborted() override;
    intXRL::TSeekReportMethod GetOnSeekReport() override;
    intXRL::TSeekResultMethod GetOnSeekResult() override;
    intXRL::TActivityMethod GetOnStartSeeking() override;
    intXRL::TTemperatureMethod GetOnTemperature() override;
    // Returns a copy. The index is one less than the reported position: position 1 is entry 0.
    std::vector<bool> GetPositions() override;
    std::int32_t GetSeekCount() override;
    void SetOnSeekAborted(const intXRL::TActivityMethod& value) override;
    void SetOnSeekReport(const intXRL::TSeekReportMethod& value) override;
    void SetOnSeekResult(const intXRL::TSeekResultMethod& value) override;
    void SetOnStartSeeking(const intXRL::TActivityMethod& value) override;
    void SetOnTemperature(const intXRL::TTemperatureMethod& value) override;
    // Resizes Positions: kept entries keep their value, new ones are false.
    void SetSeekCount(std::int32_t value) override;

    // Ends the loop after this turn. Unless aborting: the reported positions (1-based) are marked; a position
    // outside 1 to SeekCount is ignored and not counted.
    virtual void HandleEndSeek(Rtl::IInterface* aSender, const intXRL::TEndSeekRec& aRec);
    // Passes one intermediate result on to the handler and changes no state; the positions are set
    // only by HandleEndSeek.
    virtual void HandleSeekResult(Rtl::IInterface* aSender, const intXRL::TSeekRec& aRec);

protected:
    // Resets the found count and the aborted flag, fires the start event unless aborting, then
    // enters the message loop.
    void DoExecute() override;

private:
    std::atomic<bool> FControllerAbortedSeek{false};
    // Not recursive: handlers have to be called after it is released.
    std::mutex FLock;
    std::int32_t FFoundCount = 0;
    // Holds one entry per position to seek, and none when the count is zero or negative.
    // SetSeekCount keeps its length in step with FSeekCount.
    std::vector<bool> FPositions;
    std::int32_t FSeekCount = 0;
    intXRL::TActivityMethod FOnSeekAborted;
    intXRL::TSeekReportMethod FOnSeekReport;
    intXRL::TSeekResultMethod FOnSeekResult;
    intXRL::TActivityMethod FOnStartSeeking;
    intXRL::TTemperatureMethod FOnTemperature;
};

// Waits for the temperature to approach a target, optionally for a limited time. The settings are
// separate atomics, so they can be changed while reports arrive, but two of them changed one after
// the other may be seen half done by a report in between.
class TTCAdjustTempActivity : public impXRL::TMessageLoopActivity, public virtual intXRL::ITCAdjustTempActivity {
    TN_CLASS(TTCAdjustTempActivity, impXRL::TMessageLoopActivity, intXRL::ITCAdjustTempActivity,
             intXRL::IThermoCyclerActivity)
public:
    explicit TTCAdjustTempActivity(IController* aController) : impXRL::TMessageLoopActivity(aController) {}

    bool GetEndWhenTargetReached() override { return FEndWhenTargetReached.load(); }
    // In whole seconds, counted from the first temperature report. Zero or less means no limit,
    // and the limit is looked at only while EndWhenTargetReached is set.
    std::int32_t GetMaxTime() override { return FMaxTime.load(); }
    intXRL::TAdjustTemperatureMethod GetOnTemperature() override;
    double GetTargetTemperature() override { return FTargetTemperature.load(); }
    void SetEndWhenTargetReached(bool value) override { FEndWhenTargetReached.store(value); }
    void SetMaxTime(std::int32_t value) override { FMaxTime.store(value); }
    void SetOnTemperature(const intXRL::TAdjustTemperatureMethod& value) override;
    void SetTargetTemperature(double value) override { FTargetTemperature.store(value); }
    // In days, as the clock gives it, and 0 until the first temperature report has come in.
    double GetStartTime() { return FStartTime.load(); }

    // Called for each reading: the first one starts the clock, later ones check the time limit,
    // and each is passed to the handler with a flag for "within half a degree of the target".
    virtual void HandleTemperature(Rtl::IInterface* aSender, const intXRL::TTempRec& aRec);

private:
    std::atomic<double> FStartTime{0};
    std::atomic<bool> FEndWhenTargetReached{false};
    std::atomic<std::int32_t> FMaxTime{0};
    std::atomic<double> FTargetTemperature{0};
    // Guards the handler alone; the other fields are atomic.
    std::mutex FLock;
    intXRL::TAdjustTemperatureMethod FOnTemperature;
};

// Joins adjusting, seeking and cycling into one run. Its properties are a store: callers fill them
// in, and DoExecute copies them to the sub-activities. They are not locked, so they must not be
// changed from another thread while DoExecute reads them.
class TTCRunActivity : public impXRL::TMultiActivity, public virtual intXRL::ITCRunActivity {
    TN_CLASS(TTCRunActivity, impXRL::TMultiActivity, intXRL::ITCRunActivity)
public:
    explicit TTCRunActivity(IController* aController);
    // The sub-activities are made here, where a family's factories are reached.
    void Constructed() override;

    bool GetAbortWithMissingSamples() override { return FAbortWithMissingSamples; }
    // Gives direct access to the cycling part, for instance to add cycles or end a program during
    // a run. It is empty until Constructed has run.
    Rtl::Intf<intXRL::ITCCyclingActivity> GetCyclingActivity() override { return FCyclingActivity; }
    Rtl::Intf<intXRL::ITCSeekSamplesActivity> GetSeekSamplesActivity() { return FSeekSamplesActivity; }
    Rtl::Intf<intXRL::ITCAdjustTempActivity> GetAdjustTempActivity() { return FAdjustTempActivity; }
    bool GetGoToSeekTemperature() override { return FGoToSeekTemperature; }
    intXRL::TAcquisitionMethod GetOnAcquisition() override { return FOnAcquisition; }
    intXRL::TAdjustTemperatureMethod GetOnAdjustTempData() override { return FOnAdjustTempData; }
    intXRL::TEndActivityMethod GetOnAfterAdjustTemp() override { return FOnAfterAdjustTemp; }
    intXRL::TEndActivityMethod GetOnAfterCycling() override { return FOnAfterCycling; }
    intXRL::TEndActivityMethod GetOnAfterSeekSamples() override { return FOnAfterSeekSamples; }
    intXRL::TActivityMethod GetOnBeforeAdjustTemp() override { return FOnBeforeAdjustTemp; }
    intXRL::TActivityMethod GetOnBeforeCycling() override { return FOnBeforeCycling; }
    intXRL::TActivityMethod GetOnBeforeSeekSamples() override { return FOnBeforeSeekSamples; }
    intXRL::TTimeTemperatureMethod GetOnCyclingTempData() override { return FOnCyclingTempData; }
    intXRL::TSeekResultMethod GetOnSeekData() override { return FOnSeekData; }
    intXRL::TSeekReportMethod GetOnSeekReport() override { return FOnSeekReport; }
    Rtl::Intf<intXRL::IProgramsList> GetPrograms() override { return FPrograms; }
    std::int32_t GetSampleCount() override { return FSampleCount; }
    double GetSeekTemperature() override { return FSeekTemperature; }
    void SetAbortWithMissingSamples(bool value) override { FAbortWithMissingSamples = value; }
    void SetGoToSeekTemperature(bool value) override { FGoToSeekTemperature = value; }
    void SetOnAcquisition(const intXRL::TAcquisitionMethod& value) override { FOnAcquisition = value; }
    void SetOnAdjustTempData(const intXRL::TAdjustTemperatureMethod& value) override { FOnAdjustTempData = value; }
    void SetOnAfterAdjustTemp(const intXRL::TEndActivityMethod& value) override { FOnAfterAdjustTemp = value; }
    void SetOnAfterCycling(const intXRL::TEndActivityMethod& value) override { FOnAfterCycling = value; }
    void SetOnAfterSeekSamples(const intXRL::TEndActivityMethod& value) override { FOnAfterSeekSamples = value; }
    void SetOnBeforeAdjustTemp(const intXRL::TActivityMethod& value) override { FOnBeforeAdjustTemp = value; }
    void SetOnBeforeCycling(const intXRL::TActivityMethod& value) override { FOnBeforeCycling = value; }
    void SetOnBeforeSeekSamples(const intXRL::TActivityMethod& value) override { FOnBeforeSeekSamples = value; }
    void SetOnCyclingTempData(const intXRL::TTimeTemperatureMethod& value) override { FOnCyclingTempData = value; }
    void SetOnSeekData(const intXRL::TSeekResultMethod& value) override { FOnSeekData = value; }
    void SetOnSeekReport(const intXRL::TSeekReportMethod& value) override { FOnSeekReport = value; }
    // Keeps a reference to the list, not a copy, so later edits to the programs show through to
    // the cycling activity as well.
    void SetPrograms(intXRL::IProgramsList* value) override { FPrograms = value; }
    // Becomes the seek activity's SeekCount, and so the highest position it accepts.
    void SetSampleCount(std::int32_t value) override { FSampleCount = value; }
    // Becomes the target of the adjust-temperature activity when the run is executed.
    void SetSeekTemperature(double value) override { FSeekTemperature = value; }

protected:
    void DoExecute() override;
    // The three factories are called once each, from Constructed. An override can return a derived
    // activity, which the run then uses only through its interface.
    virtual Rtl::Intf<intXRL::ITCAdjustTempActivity> CreateAdjustTempActivity(IController* aController);
    virtual Rtl::Intf<intXRL::ITCSeekSamplesActivity> CreateSeekSamplesActivity(IController* aController);
    virtual Rtl::Intf<intXRL::ITCCyclingActivity> CreateCyclingActivity(IController* aController);
    // The Init steps run at each execution and overwrite what was set on the sub-activity before.
    // An override that wants other values should call the inherited step first and then set its
    // own.
    virtual void InitAdjustTemp();
    virtual void InitSeekSamples();
    virtual void InitCycling();

private:
    bool FAbortWithMissingSamples = false;
    intXRL::TAcquisitionMethod FOnAcquisition;
    intXRL::TAdjustTemperatureMethod FOnAdjustTempData;
    intXRL::TEndActivityMethod FOnAfterAdjustTemp, FOnAfterCycling, FOnAfterSeekSamples;
    intXRL::TActivityMethod FOnBeforeAdjustTemp, FOnBeforeCycling, FOnBeforeSeekSamples;
    intXRL::TTimeTemperatureMethod FOnCyclingTempData;
    intXRL::TSeekResultMethod FOnSeekData;
    intXRL::TSeekReportMethod FOnSeekReport;
    // The reference keeps the list alive between SetPrograms and the execution that passes it on.
    Rtl::Intf<intXRL::IProgramsList> FPrograms;
    std::int32_t FSampleCount = 0;
    double FSeekTemperature = 0;
    bool FGoToSeekTemperature = false;
    // The same objects are added to the inherited multi-activity; these references let the Init
    // steps reach them by their specific interfaces.
    Rtl::Intf<intXRL::ITCAdjustTempActivity> FAdjustTempActivity;
    Rtl::Intf<intXRL::ITCSeekSamplesActivity> FSeekSamplesActivity;
    Rtl::Intf<intXRL::ITCCyclingActivity> FCyclingActivity;
};

} // namespace DeviceModel::impThermoCycler
