/*
 * Declares the contracts between a host, its controllers and the activities they run, with the
 * records and callback types that carry results between them. A controller is connected with a
 * host environment, exposes its transmitter and current activity, and offers calls that hand
 * messages to a callback. An activity is started by Execute and watched through events, and the
 * cycling, seeking and temperature activities add their own data events to that base. Interface
 * objects are returned as Rtl::Intf references but mostly passed in as raw pointers.
 */
#pragma once
// What a controller sees of the line to its instrument: a transmitter that sends data packets and hands back, in
// arrival order, the packets the instrument sent, reporting each through four events.

#include "instrument/anyport/intAnyPort.h"
#include "instrument/anyport/intDataPacket.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Interface.h"
#include "platform/rtl/Method.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace Rtl {
// Only pointers to the list appear below, so this declaration is enough; code that walks a
// returned list has to include its full header itself.
class TInterfaceList;
}
namespace BaseRuntime {
class TQblThread;
// Named here only in pointer parameters and Rtl::Intf results. A caller that works with the
// returned dispatcher needs the full definition.
struct IQblDispatcherThread;
} // namespace BaseRuntime

namespace DeviceModel::intXRL {

using intDataPacket::IDataPacket;

// Has to come first because the callback type takes a sender of this interface, while the
// interface has getters and setters of that callback type.
struct IPacketTransmitter;

using TTransPacketMethod = Rtl::TMethod<void(IPacketTransmitter* aSender, IDataPacket* aPacket)>;

// The four events are get/set properties with no add or remove, so an owner that wants to join an
// event already in use has to read the current method first and call it from its own. The three
// ways to take a packet differ in how they treat an empty queue: return at once, raise after the
// time-out, or set a flag after it.
struct IPacketTransmitter : Rtl::IInterface {
    TN_INTERFACE(IPacketTransmitter, "{ADEBC474-34B3-40AE-BFF7-13800AA03EF6}");
    virtual std::int32_t GetMaxPacketCount() = 0;
    virtual bool GetActive() = 0;
    virtual TTransPacketMethod GetOnReceivedPacket() = 0;
    virtual TTransPacketMethod GetOnReceivingPacket() = 0;
    virtual TTransPacketMethod GetOnSendingPacket() = 0;
    virtual TTransPacketMethod GetOnSentPacket() = 0;
    virtual std::int32_t GetPacketCount() = 0;
    virtual std::int32_t GetReadTimeout() = 0;
    virtual void SetActive(bool value) = 0;
    virtual void SetMaxPacketCount(std::int32_t value) = 0;
    // This one value bounds both forms of WaitForPacket, so changing it for one caller changes the
    // wait of the others that share the transmitter.
    virtual void SetReadTimeout(std::int32_t value) = 0;
    // The oldest packet, without waiting; none when nothing is queued.
    virtual Rtl::Intf<IDataPacket> ReleaseFirstPacket() = 0;
    virtual void SendPacket(IDataPacket* aPacket) = 0;
    virtual void SetOnReceivedPacket(const TTransPacketMethod& value) = 0;
    virtual void SetOnReceivingPacket(const TTransPacketMethod& value) = 0;
    virtual void SetOnSendingPacket(const TTransPacketMethod& value) = 0;
    virtual void SetOnSentPacket(const TTransPacketMethod& value) = 0;
    // EReadTimeout "Internal error: timed out while waiting for next packet!" when the read time-out passes.
    virtual Rtl::Intf<IDataPacket> WaitForPacket() = 0;
    // None, with aTimedOut set, when the read time-out passes.
    virtual Rtl::Intf<IDataPacket> WaitForPacket(bool& aTimedOut) = 0;
};

// ---- Controllers, their states, host environment and activities

TN_DECLARE_EXCEPTION(EController, Rtl::Exception);
// EActivity, EHost and EStatusError stand beside EController, not under it, so a handler for
// EController does not catch them.
TN_DECLARE_EXCEPTION(EActivity, Rtl::Exception);
TN_DECLARE_EXCEPTION(EHost, Rtl::Exception);
// Where a time-out is to be treated apart, its handler has to stand ahead of the one for
// EActivity, which catches it too.
TN_DECLARE_EXCEPTION(EActivityTimeout, EActivity);
TN_DECLARE_EXCEPTION(EStatusError, Rtl::Exception);
// A message time-out is an EController while an activity time-out is an EActivity, so catching
// both kinds takes two handlers or one for Rtl::Exception.
TN_DECLARE_EXCEPTION(EMessageTimeout, EController);
TN_DECLARE_EXCEPTION(EPacketError, EController);

// ControllerStateAsStr prints the number of a state it has no name for, so renumbering changes
// that text. The fixed 8-bit type lets a cast store values beyond 5; a 9 gives "Undefined
// controller state: 9".
enum TControllerState : std::uint8_t {
    csDisconnected = 0,
    csDisconnecting = 1,
    csConnecting = 2,
    csOnline = 3,
    csConnected = 4,
    csActive = 5
};

// "Disconnected", "Disconnecting", "Connecting", "Connected", "Active"; any other value (csOnline included)
// "Undefined controller state: <ordinal>".
std::string ControllerStateAsStr(TControllerState aState);

// The values run from 0 to 4 in the order listed. Inserting one in the middle shifts the later
// ones, which matters to code that compares states by order or stores them as bytes.
enum TActivityAbortState : std::uint8_t { aasNone, aasRequested, aasInitiated, aasCompleting, aasComplete };
// An abort that ended with an error has its own value, so a test for aeAborted alone misses it.
enum TActivityEndState : std::uint8_t { aeCompleted, aeAborted, aeAbortedWithError };

// The callback types that follow take these interfaces as pointers, and the interfaces use the
// callback types in their members, so the names have to be known first.
struct IController;
struct IControllerActivity;
struct IHostEnv;

using TControllerStateChangeMethod =
    Rtl::TMethod<void(IController* aSender, TControllerState aOldState, TControllerState aNewState)>;
using TPacketMethod = Rtl::TMethod<void(IController* aSender, IDataPacket* aPacket)>;
using TPacketErrorMethod = Rtl::TMethod<void(Rtl::IInterface* aSender, IDataPacket* aPacket)>;
using TMessageMethod = Rtl::TMethod<void(IDataPacket* aMessage, bool& aContinueProcessing)>;
using TActivityStateChangeMethod = Rtl::TMethod<void(IControllerActivity* aActivity, bool aStarted)>;
using TExecuteConnectMethod = Rtl::TMethod<void(IHostEnv* aHost)>;

using TActivityMethod = Rtl::TMethod<void(IControllerActivity* aActivity)>;
// The pending exception travels as an exception pointer; the handler may replace or clear it.
using TEndActivityMethod = Rtl::TMethod<void(IControllerActivity* aActivity, std::exception_ptr& aException)>;
using TActivityExceptionMethod =
    Rtl::TMethod<void(IControllerActivity* aActivity, std::exception_ptr aException, bool aIsSecondaryException)>;

// DetectController and ValidateController take a reference to an Rtl::Intf of this type, so either
// call can put a different object into the caller's variable. The four texts can be set one by
// one, and Clear is a single call for the whole object.
struct IControllerInfo : Rtl::IInterface {
    TN_INTERFACE(IControllerInfo, "{BB79C0F5-A198-4846-A5DA-3117AA955C23}");
    virtual std::string GetControllerID() = 0;
    virtual std::string GetControllerType() = 0;
    virtual std::string GetFWVersion() = 0;
    virtual std::string GetHWVersion() = 0;
    virtual void SetControllerID(const std::string& value) = 0;
    virtual void SetControllerType(const std::string& value) = 0;
    virtual void SetFWVersion(const std::string& value) = 0;
    virtual void SetHWVersion(const std::string& value) = 0;
    virtual void Clear() = 0;
};

struct IInstrumentVersion : Rtl::IInterface {
    TN_INTERFACE(IInstrumentVersion, "{A81B9CC4-E489-471A-9DED-5DA6A7F603C8}");
    virtual std::int32_t GetChannels() = 0;
    virtual std::int32_t GetMajorVersion() = 0;
    virtual std::int32_t GetMaxSamples() = 0;
    virtual std::int32_t GetMinorVersion() = 0;
    virtual std::string GetName() = 0;
    // This value and GetVersionString have no setters; through this interface a version is changed
    // only by its major and minor numbers, which are set separately.
    virtual double GetVersion() = 0;
    virtual std::string GetVersionString() = 0;
    virtual void SetChannels(std::int32_t value) = 0;
    virtual void SetMajorVersion(std::int32_t value) = 0;
    virtual void SetMaxSamples(std::int32_t value) = 0;
    virtual void SetMinorVersion(std::int32_t value) = 0;
    virtual void SetName(const std::string& value) = 0;
};

// The controllers come back as a separate vector, so a loop over them is not disturbed when a
// controller connects or disconnects meanwhile; such a change shows only in the next call.
struct IHostEnv : Rtl::IInterface {
    TN_INTERFACE(IHostEnv, "{004E53E6-4778-4FF8-8B58-CD05C4AA7D13}");
    virtual std::int32_t GetActiveCount() = 0;
    // The connected controllers, as IController references (a copy of the list as it stands).
    virtual std::vector<Rtl::Intf<IController>> GetControllers() = 0;
    // Gives the bound for an index loop over GetInstrumentVersions. A registration or removal
    // between the two calls can make the count stale.
    virtual std::int32_t GetInstrumentVersionCount() = 0;
    virtual Rtl::Intf<IInstrumentVersion> GetInstrumentVersions(std::int32_t aIndex) = 0;
    virtual void ControllerConnected(IController* aController) = 0;
    virtual void ControllerDisconnected(IController* aController) = 0;
    virtual void DetachControllers() = 0;
    // The bool is the answer and aInfo an extra output, so test the result before reading aInfo.
    virtual bool DetectController(const std::string& aName, Rtl::Intf<IControllerInfo>& aInfo) = 0;
    // Registration takes an object, but lookup and removal take a name, so a caller has no way to
    // say which of two versions with the same name it means.
    virtual Rtl::Intf<IInstrumentVersion> InstrumentVersionByName(const std::string& aName) = 0;
    virtual std::int32_t RegisterInstrumentVersion(IInstrumentVersion* aVersion) = 0;
    virtual std::int32_t UnregisterInstrumentVersion(const std::string& aName) = 0;
};

// Joins the line to the instrument, through the port and the transmitter, with the work done over
// it, through the activities and message calls. Connection progress is visible both as a
// TControllerState and as the simpler GetConnected flag.
struct IController : Rtl::IInterface {
    TN_INTERFACE(IController, "{0E49E1A7-8A79-432A-907C-E89C4799CE60}");
    virtual void ActivityStateChange(IControllerActivity* aActivity, bool aStarted) = 0;
    virtual bool GetCommunicationFailed() = 0;
    // Cycles come first and the program number second. TAdditionalCyclesMethod has them the other
    // way round, and as both are 32-bit integers a swap compiles without complaint.
    virtual void AddCycles(std::int32_t aCycles, std::int32_t aProgramNo) = 0;
    // Adds a listener beside others and is undone by passing the same method to
    // RemoveStateChangeHandler. SetOnStateChange is a separate single property, so a component
    // that shares the controller does better to use this pair than to overwrite that one.
    virtual void AddStateChangeHandler(const TControllerStateChangeMethod& aHandler) = 0;
    virtual void RemoveStateChangeHandler(const TControllerStateChangeMethod& aHandler) = 0;
    virtual bool GetConnected() = 0;
    virtual Rtl::Intf<IControllerInfo> GetControllerInfo() = 0;
    virtual Rtl::Intf<IControllerActivity> GetCurrentActivity() = 0;
    virtual Rtl::Intf<IInstrumentVersion> GetInstrumentVersion() = 0;
    virtual Rtl::Intf<intAnyPort::IIOPort> GetIOPort() = 0;
    virtual TPacketMethod GetOnHandlingReceivedPacket() = 0;
    virtual TPacketErrorMethod GetOnPacketError() = 0;
    virtual TPacketMethod GetOnSendingPacket() = 0;
    virtual TControllerStateChangeMethod GetOnStateChange() = 0;
    virtual Rtl::Intf<IPacketTransmitter> GetTransmitter() = 0;
    virtual void SetCommunicationFailed(bool value) = 0;
    virtual void SetIOPort(intAnyPort::IIOPort* value) = 0;
    virtual void SetOnHandlingReceivedPacket(const TPacketMethod& value) = 0;
    virtual void SetOnPacketError(const TPacketErrorMethod& value) = 0;
    virtual void SetOnSendingPacket(const TPacketMethod& value) = 0;
    virtual void SetOnStateChange(const TControllerStateChangeMethod& value) = 0;
    // The two flags are adjacent bools, so swapping them compiles: the first selects threading,
    // the second the treatment of errors.
    virtual void Connect(IHostEnv* aHostEnv, bool aThreaded, bool aIgnoreErrors) = 0;
    virtual void Disconnect() = 0;
    virtual void EndProgram() = 0;
    virtual Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() = 0;
    virtual bool GetIsReadyToRun() = 0;
    virtual TActivityStateChangeMethod GetOnActivityStateChange() = 0;
    virtual std::int32_t GetProcessMsgInterval() = 0;
    virtual bool GetProcessMsgOnIdle() = 0;
    virtual TControllerState GetState() = 0;
    virtual bool GetSynchronousConnect() = 0;
    virtual bool ValidateCommunication() = 0;
    virtual bool ValidateController(Rtl::Intf<IControllerInfo>& aInfo) = 0;
    virtual void HandleStatusEvent(IControllerActivity* aActivity, IDataPacket* aPacket) = 0;
    // Takes the plain base interface, so a receiver has to query the event for a more specific one
    // before it can read anything from it.
    virtual void HandleDispatchedEvent(Rtl::IInterface* aEvent) = 0;
    virtual void HandleMessage(IDataPacket* aPacket) = 0;
    // The callback gets a bool by reference next to the message, which is its means of telling the
    // caller whether to go on processing.
    virtual void ProcessMessage(const TMessageMethod& aCallback) = 0;
    virtual void ProcessMessage(bool aWait, const TMessageMethod& aCallback) = 0;
    virtual void ProcessMessages(const TMessageMethod& aCallback) = 0;
    virtual void ProcessMessages(bool aWait, const TMessageMethod& aCallback) = 0;
    // The only one of these overloads that reports a time-out to the caller; with the shorter
    // forms the signature gives no way to see that a wait ran out.
    virtual void ProcessMessages(bool aWait, bool& aTimedOut, const TMessageMethod& aCallback) = 0;
    virtual void SendPacket(IDataPacket* aPacket) = 0;
    virtual void SetDispatcher(BaseRuntime::IQblDispatcherThread* value) = 0;
    virtual void SetOnActivityStateChange(const TActivityStateChangeMethod& value) = 0;
    virtual void SetProcessMsgInterval(std::int32_t value) = 0;
    virtual void SetProcessMsgOnIdle(bool value) = 0;
    virtual void SetState(TControllerState value) = 0;
    virtual void SetSynchronousConnect(bool value) = 0;
    // EController "Controller not ready to run." when the controller reports not ready.
    virtual void ValidateReadyToRun() = 0;
};

// An event that can name its controller. HandleDispatchedEvent does not take this type but the
// base interface, so the controller is reached only after a query.
struct IControllerThreadEvent : Rtl::IInterface {
    TN_INTERFACE(IControllerThreadEvent, "{D537BCD8-B361-40D4-BDFE-523B4ED74F93}");
    virtual Rtl::Intf<IController> GetController() = 0;
};

// Common base of the activity interfaces below. Those derive from it virtually, so a class that
// implements several of them has one shared base and one set of overrides. The language forbids
// static_cast from a virtual base to a derived interface, so getting from here to a specific
// activity needs a dynamic cast or an interface query.
struct IControllerActivity : Rtl::IInterface {
    TN_INTERFACE(IControllerActivity, "{2CA43A41-82E5-4517-A9E2-6B7D6D348C23}");
    virtual bool GetAborted() = 0;
    virtual bool GetAborting() = 0;
    virtual bool GetAbortOnException() = 0;
    virtual TActivityAbortState GetAbortState() = 0;
    virtual TEndActivityMethod GetAfterEnd() = 0;
    virtual TActivityMethod GetBeforeStart() = 0;
    virtual double GetElapsedTime() = 0;
    virtual bool GetFailed() = 0;
    virtual bool GetIsActive() = 0;
    virtual std::string GetName() = 0;
    // This method gets the exception pointer by value, so it can look at the exception but not
    // change what is pending; the AfterEnd method gets it by reference and can.
    virtual TActivityExceptionMethod GetOnException() = 0;
    virtual std::uint32_t GetTotalTimeout() = 0;
    virtual void SetAbortOnException(bool value) = 0;
    virtual void SetAfterEnd(const TEndActivityMethod& value) = 0;
    virtual void SetBeforeStart(const TActivityMethod& value) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetOnException(const TActivityExceptionMethod& value) = 0;
    // Unsigned, unlike the transmitter's read time-out: a -1 passed here arrives as 4294967295,
    // not as a negative marker.
    virtual void SetTotalTimeout(std::uint32_t value) = 0;
    // Takes the parent activity first and the owner thread last; the form with one argument has no
    // parent to name.
    virtual void Execute(IControllerActivity* aParentActivity, BaseRuntime::TQblThread* aOwnerThread) = 0;
    virtual void Execute(BaseRuntime::TQblThread* aOwnerThread) = 0;
    // Stands apart from RequestAbort and InitiateAbort, which match the aasRequested and
    // aasInitiated states by name. Read GetAbortState to learn how far an abort has come, as none
    // of the three calls returns a result.
    virtual void ForceAbortNow() = 0;
    virtual bool GetAbortedWithError() = 0;
    virtual void InitiateAbort() = 0;
    virtual void RequestAbort() = 0;
    virtual void SetAbortedWithError(bool value) = 0;
    // Takes two separate spans in milliseconds, the wait first and the force span second; the bool
    // result is the only outcome reported, so check it before relying on the activity having
    // ended.
    virtual bool WaitForAbortedActivity(std::uint32_t aWaitMs, std::uint32_t aForceMs) = 0;
};

// Adds no members: it is a marker, and a query for it tells a message loop activity from other
// activities.
struct IMessageLoopActivity : virtual IControllerActivity {
    TN_INTERFACE(IMessageLoopActivity, "{4FC1A927-3AD3-4390-AFA5-9B9C6ECF258A}");
};

// An activity made up of others, which can be read by index below GetActivityCount.
// GetCurrentActivity has the same signature as the one in IController, so in a class implementing
// both a single override serves both.
struct IMultiActivity : virtual IControllerActivity {
    TN_INTERFACE(IMultiActivity, "{CBDC80DC-29FB-48C1-97F3-CD22C00D2616}");
    virtual Rtl::Intf<IControllerActivity> GetActivities(std::int32_t aIndex) = 0;
    virtual std::int32_t GetActivityCount() = 0;
    virtual Rtl::Intf<IControllerActivity> GetCurrentActivity() = 0;
};

// The connecting work is supplied from outside as a method that takes the host environment, the
// same type IController::Connect is given.
struct IConnectActivity : virtual IControllerActivity {
    TN_INTERFACE(IConnectActivity, "{A0D4D1E5-5168-4AA6-91B6-C91104AB5B4F}");
    virtual bool GetIgnoreErrors() = 0;
    virtual TExecuteConnectMethod GetOnExecuteConnect() = 0;
    virtual void SetIgnoreErrors(bool value) = 0;
    virtual void SetOnExecuteConnect(const TExecuteConnectMethod& value) = 0;
};

struct IProcessMsgActivity : virtual IControllerActivity {
    TN_INTERFACE(IProcessMsgActivity, "{9E511FDD-A51F-49E9-9168-74FF91A7849F}");
    virtual std::int32_t GetPeekMsgInterval() = 0;
    virtual void SetPeekMsgInterval(std::int32_t value) = 0;
};

// ---- Thermocycler programs and activities

enum TTCAcquisitionMode : std::uint8_t { amNone, amSingle, amContinuous, amStep };

// "None", "Single", "Continuous", "Step".
std::string AcquisitionModeAsStr(TTCAcquisitionMode aMode);
// The byte is the position in the enumeration: amNone 0, amSingle 1, amContinuous 2, amStep 3.
// Reordering the modes changes the bytes, so new ones belong at the end.
std::uint8_t AcquisitionModeAsByte(TTCAcquisitionMode aMode);
// Exact, case-sensitive names; any other text is amNone.
TTCAcquisitionMode StrToAcquisitionMode(const std::string& aText);

// Handlers get this and the other records by const reference; one that needs the data after it
// returns has to take a copy.
struct TTempRec {
    std::int32_t AccumulatedTime = 0;
    double Temperature = 0;
};

// A fresh record reads as position 0, not found, so look at Found before using Position.
struct TSeekRec {
    std::int32_t Position = 0;
    bool Found = false;
};

struct TEndSeekRec {
    std::int32_t Reserved1 = 0;
    std::vector<std::int32_t> Positions; // 1-based positions where samples were found
    std::int32_t Reserved2 = 0;
};

// One reading with its place in the run: program, segment, cycle, position and channel. Values is
// empty until filled, so check its size before indexing.
struct TDataAcqRec {
    std::int32_t Program = 0;
    std::int32_t Segment = 0;
    std::int32_t Cycle = 0;
    std::int32_t Position = 0;
    std::int32_t Channel = 0;
    std::int32_t Flags = 0;
    std::vector<double> Values;
};

using TTemperatureMethod = Rtl::TMethod<void(Rtl::IInterface* aSender, const TTempRec& aTemp)>;
using TAdjustTemperatureMethod =
    Rtl::TMethod<void(Rtl::IInterface* aSender, const TTempRec& aTemp, bool aReachedTarget)>;
using TSeekResultMethod = Rtl::TMethod<void(Rtl::IInterface* aSender, const TSeekRec& aSeekResult)>;
using TEndSeekMethod = Rtl::TMethod<void(Rtl::IInterface* aSender, const TEndSeekRec& aEndSeekRec)>;
using TAcquisitionMethod = Rtl::TMethod<void(Rtl::IInterface* aSender, const TDataAcqRec& aDataAcqRec)>;
using TNextProgramMethod = Rtl::TMethod<void(IControllerActivity* aActivity, std::int32_t aProgramNo,
                                             std::int32_t aSegmentNo, std::int32_t aCycleNo)>;
using TNextSegmentMethod = TNextProgramMethod;
using TTimeTemperatureMethod = Rtl::TMethod<void(IControllerActivity* aActivity, std::int32_t aAccumulatedTime,
                                                 std::int32_t aTimeInterval, double aTemperature)>;
using TSeekReportMethod = Rtl::TMethod<void(IControllerActivity* aActivity, const std::vector<bool>& aPositions,
                                            std::int32_t aFoundCount)>;
using TAdditionalCyclesMethod = Rtl::TMethod<void(IControllerActivity* aActivity, bool aProgramAlreadyCompleted,
                                                  std::int32_t aProgramNo, std::int32_t aCycles)>;
using TEndProgramMethod = Rtl::TMethod<void(IControllerActivity* aActivity, std::int32_t aProgramNo)>;
using TEndSegmentMethod = Rtl::TMethod<void(IControllerActivity* aActivity, std::int32_t aCycleNo,
                                            std::int32_t aProgramNo, std::int32_t aSegmentNo)>;

// Describes one temperature step of a program. The target is a whole number while ramp rate and
// step size are doubles.
struct ISegment : Rtl::IInterface {
    TN_INTERFACE(ISegment, "{3C7B210C-8A19-48D7-867C-F2DC7334F807}");
    virtual TTCAcquisitionMode GetAcquisitionMode() = 0;
    // The two 8-bit getters beside this have no setters, so the hold is written only as a whole by
    // SetHold. It covers 0 to 65535; a larger integer wraps, 70000 arriving as 4464.
    virtual std::uint16_t GetHold() = 0;
    virtual std::uint8_t GetHoldHigh() = 0;
    virtual std::uint8_t GetHoldLow() = 0;
    virtual double GetRampRate() = 0;
    virtual std::int32_t GetStepDelay() = 0;
    virtual double GetStepSize() = 0;
    virtual std::int32_t GetTarget() = 0;
    virtual std::int32_t GetTarget2() = 0;
    virtual void SetAcquisitionMode(TTCAcquisitionMode value) = 0;
    virtual void SetHold(std::uint16_t value) = 0;
    virtual void SetRampRate(double value) = 0;
    virtual void SetStepDelay(std::int32_t value) = 0;
    virtual void SetStepSize(double value) = 0;
    // Passing a double drops its fraction: 72.5 is stored as a target of 72 at most, because the
    // conversion happens before the call.
    virtual void SetTarget(std::int32_t value) = 0;
    virtual void SetTarget2(std::int32_t value) = 0;
};

// A marker without members of its own; the virtual base lets a class take its ISegment overrides
// from a shared implementation.
struct IThermoCyclerSegment : virtual ISegment {
    TN_INTERFACE(IThermoCyclerSegment, "{1A0BF3E3-2334-42D3-8238-FD850DE70265}");
};

struct IProgram : Rtl::IInterface {
    TN_INTERFACE(IProgram, "{F7EFF5CE-D7AD-47D5-815E-1F47A9C3D566}");
    // Both this and CreateSegment return a segment, so the choice of call, not the result, has to
    // say whether it is meant to join the program.
    virtual Rtl::Intf<ISegment> AddSegment() = 0;
    virtual Rtl::Intf<ISegment> CreateSegment() = 0;
    virtual std::int32_t GetCycles() = 0;
    virtual void SetCycles(std::int32_t value) = 0;
    virtual std::string GetName() = 0;
    virtual void SetName(const std::string& value) = 0;
    // Comes back as a plain pointer, which keeps nothing alive; do not hold it longer than the
    // program it came from.
    virtual Rtl::TInterfaceList* GetSegments() = 0;
};

struct IThermoCyclerProgram : virtual IProgram {
    TN_INTERFACE(IThermoCyclerProgram, "{F9916A58-33E4-4BBD-8F2B-AB5A58EB1725}");
};

struct IProgramsList : Rtl::IInterface {
    TN_INTERFACE(IProgramsList, "{4220B082-649F-465C-9B70-A9874BDA60B6}");
    virtual Rtl::Intf<IProgram> AddProgram() = 0;
    virtual Rtl::Intf<IProgram> CreateProgram() = 0;
    virtual std::string GetExperimentUID() = 0;
    // A plain pointer like the segment list, and here too the reference to hold on to is the one
    // to the owning object.
    virtual Rtl::TInterfaceList* GetItems() = 0;
    virtual void SetExperimentUID(const std::string& value) = 0;
};

struct IThermoCyclerActivity : virtual IControllerActivity {
    TN_INTERFACE(IThermoCyclerActivity, "{C038ECDC-02F5-4EB3-921C-6F7ECE2C88EB}");
};

// Reports a run through events for temperatures, acquisitions and the start and end of programs
// and segments, and can be extended or cut short by AddCycles and EndProgram while it holds the
// programs.
struct ITCCyclingActivity : virtual IThermoCyclerActivity {
    TN_INTERFACE(ITCCyclingActivity, "{67736EE0-31EA-4883-879C-6E2CEB379659}");
    virtual std::int32_t GetAccumulatedTime() = 0;
    virtual TAcquisitionMethod GetOnAcquisition() = 0;
    virtual TActivityMethod GetOnEndRun() = 0;
    // Its numbers come as program, segment, cycle. TNextSegmentMethod is an alias of the same
    // type, so the compiler does not notice when a handler for one event is set on the other.
    virtual TNextProgramMethod GetOnNextProgram() = 0;
    virtual TNextSegmentMethod GetOnNextSegment() = 0;
    virtual TTimeTemperatureMethod GetOnTemperature() = 0;
    virtual Rtl::Intf<IProgramsList> GetPrograms() = 0;
    virtual void SetOnAcquisition(const TAcquisitionMethod& value) = 0;
    virtual void SetOnEndRun(const TActivityMethod& value) = 0;
    virtual void SetOnNextProgram(const TNextProgramMethod& value) = 0;
    virtual void SetOnNextSegment(const TNextSegmentMethod& value) = 0;
    virtual void SetOnTemperature(const TTimeTemperatureMethod& value) = 0;
    virtual void SetPrograms(IProgramsList* value) = 0;
    // Has no program argument, unlike AddCycles of IController, which names the program as well.
    virtual void AddCycles(std::int32_t aCycles) = 0;
    virtual void EndProgram() = 0;
    virtual TAdditionalCyclesMethod GetOnAdditionalCycles() = 0;
    virtual TEndProgramMethod GetOnEndProgram() = 0;
    // Here the order is cycle, program, segment, not the program, segment, cycle of the
    // next-segment event; one handler body copied to the other mixes up the numbers silently.
    virtual TEndSegmentMethod GetOnEndSegment() = 0;
    virtual bool GetReStarting() = 0;
    virtual void SetOnAdditionalCycles(const TAdditionalCyclesMethod& value) = 0;
    virtual void SetOnEndProgram(const TEndProgramMethod& value) = 0;
    virtual void SetOnEndSegment(const TEndSegmentMethod& value) = 0;
    virtual void SetReStarting(bool value) = 0;
};

// Delivers its findings twice over: one result per report through OnSeekResult, and the whole set
// of flags with the found count through OnSeekReport.
struct ITCSeekSamplesActivity : virtual IThermoCyclerActivity {
    TN_INTERFACE(ITCSeekSamplesActivity, "{DECAA1DB-3F1D-44D5-B3E7-4B3A9DD7D3D1}");
    virtual std::int32_t GetAccumulatedTime() = 0;
    virtual bool GetControllerAbortedSeek() = 0;
    virtual std::int32_t GetFoundCount() = 0;
    virtual TActivityMethod GetOnSeekAborted() = 0;
    virtual TSeekReportMethod GetOnSeekReport() = 0;
    virtual TSeekResultMethod GetOnSeekResult() = 0;
    virtual TActivityMethod GetOnStartSeeking() = 0;
    virtual TTemperatureMethod GetOnTemperature() = 0;
    // Returned by value as flags, one per element and indexed from 0, unlike TEndSeekRec, which
    // lists the 1-based numbers of the positions found.
    virtual std::vector<bool> GetPositions() = 0;
    virtual std::int32_t GetSeekCount() = 0;
    virtual void SetOnSeekAborted(const TActivityMethod& value) = 0;
    virtual void SetOnSeekReport(const TSeekReportMethod& value) = 0;
    virtual void SetOnSeekResult(const TSeekResultMethod& value) = 0;
    virtual void SetOnStartSeeking(const TActivityMethod& value) = 0;
    virtual void SetOnTemperature(const TTemperatureMethod& value) = 0;
    virtual void SetSeekCount(std::int32_t value) = 0;
};

// Its temperature event carries a flag for the target being reached, so its handler type differs
// from that of the seek activity and the two cannot be exchanged.
struct ITCAdjustTempActivity : virtual IThermoCyclerActivity {
    TN_INTERFACE(ITCAdjustTempActivity, "{A95343B8-CD16-4160-8C96-F16B370723E6}");
    virtual bool GetEndWhenTargetReached() = 0;
    virtual std::int32_t GetMaxTime() = 0;
    virtual TAdjustTemperatureMethod GetOnTemperature() = 0;
    virtual double GetTargetTemperature() = 0;
    virtual void SetEndWhenTargetReached(bool value) = 0;
    virtual void SetMaxTime(std::int32_t value) = 0;
    virtual void SetOnTemperature(const TAdjustTemperatureMethod& value) = 0;
    virtual void SetTargetTemperature(double value) = 0;
};

// Combines temperature adjustment, sample seeking and cycling, each with a before and an after
// event. It derives from IMultiActivity and not from IThermoCyclerActivity, so code that picks out
// activities by the latter does not find this one through its base.
struct ITCRunActivity : virtual IMultiActivity {
    TN_INTERFACE(ITCRunActivity, "{9C04A964-0269-4495-9EBD-3D2A2B1B079E}");
    virtual bool GetAbortWithMissingSamples() = 0;
    // Cycling is the one stage with a typed accessor here; the others are reached through
    // GetActivities of the base.
    virtual Rtl::Intf<ITCCyclingActivity> GetCyclingActivity() = 0;
    virtual bool GetGoToSeekTemperature() = 0;
    virtual TAcquisitionMethod GetOnAcquisition() = 0;
    virtual TAdjustTemperatureMethod GetOnAdjustTempData() = 0;
    // The after events use TEndActivityMethod, so a handler for one stage can replace or clear the
    // pending exception of that stage.
    virtual TEndActivityMethod GetOnAfterAdjustTemp() = 0;
    virtual TEndActivityMethod GetOnAfterCycling() = 0;
    virtual TEndActivityMethod GetOnAfterSeekSamples() = 0;
    virtual TActivityMethod GetOnBeforeAdjustTemp() = 0;
    virtual TActivityMethod GetOnBeforeCycling() = 0;
    virtual TActivityMethod GetOnBeforeSeekSamples() = 0;
    virtual TTimeTemperatureMethod GetOnCyclingTempData() = 0;
    virtual TSeekResultMethod GetOnSeekData() = 0;
    virtual TSeekReportMethod GetOnSeekReport() = 0;
    virtual Rtl::Intf<IProgramsList> GetPrograms() = 0;
    virtual std::int32_t GetSampleCount() = 0;
    virtual double GetSeekTemperature() = 0;
    // Goes together with SetSampleCount, which gives the number of samples; the seek report
    // supplies the number found.
    virtual void SetAbortWithMissingSamples(bool value) = 0;
    virtual void SetGoToSeekTemperature(bool value) = 0;
    virtual void SetOnAcquisition(const TAcquisitionMethod& value) = 0;
    virtual void SetOnAdjustTempData(const TAdjustTemperatureMethod& value) = 0;
    virtual void SetOnAfterAdjustTemp(const TEndActivityMethod& value) = 0;
    virtual void SetOnAfterCycling(const TEndActivityMethod& value) = 0;
    virtual void SetOnAfterSeekSamples(const TEndActivityMethod& value) = 0;
    virtual void SetOnBeforeAdjustTemp(const TActivityMethod& value) = 0;
    virtual void SetOnBeforeCycling(const TActivityMethod& value) = 0;
    virtual void SetOnBeforeSeekSamples(const TActivityMethod& value) = 0;
    virtual void SetOnCyclingTempData(const TTimeTemperatureMethod& value) = 0;
    virtual void SetOnSeekData(const TSeekResultMethod& value) = 0;
    virtual void SetOnSeekReport(const TSeekReportMethod& value) = 0;
    virtual void SetPrograms(IProgramsList* value) = 0;
    virtual void SetSampleCount(std::int32_t value) = 0;
    virtual void SetSeekTemperature(double value) = 0;
};

// ---- Firmware loading: the stages a firmware loader reports.
enum TFirmwareLoadStage : std::uint8_t { fwBeforeLoad, fwLoading, fwAfterLoad };

} // namespace DeviceModel::intXRL
