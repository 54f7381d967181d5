/*
 * Declares the contracts through which the carousel family's objects reach each other, together
 * with the data they exchange. An instrument leads to its command environment, PIC, dispatcher,
 * error log and sub-class; the PIC leads on to the step and temperature processors, which build
 * commands and decode return frames. Activities report through method-typed events, whose first
 * argument is the reporting activity. Many instrument and PIC operations have do-nothing defaults,
 * so a partial implementation compiles and callers must expect null, false or zero from it. Errors
 * are raised as classes of one exception tree below the instrument and run exceptions.
 */
#pragma once
// What the units of the carousel family share: enumerations, arrays and records, event method types, the
// family's exception tree, the interfaces of the family's objects (with their identifiers), and the small classes
// that live beside them: the garbage article, the instrument event objects, the communication-log record and the
// SAM file information of an experiment.
//
// The interfaces whose objects are built by later work are declared with their identifiers; their operations join
// them with their implementations. The instrument, its sub-class and its PIC model carry here what the line, the
// dispatcher and the error decoding call of them.

#include "instrument/carousel/intTNCommandBuilder.h"
#include "foundation/base/threads/QblDispatcherThread.h"
#include "foundation/framework/security/intQAAS.h"
#include "instrument/intATInstrument.h"
#include "instrument/intZDInstrument.h"
#include "model/intDUDuvModel.h"
#include "model/support/uAbtCommon.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace BaseRuntime {
// The two stream interfaces are used here by pointer alone, so a declaration is enough; code that
// calls them needs the serializer's header.
struct IQblDispatcherThread;
struct IQblStreamReader;
struct IQblStreamWriter;
} // namespace BaseRuntime

namespace TNModel {

using DeviceModel::IIOPort;
using DeviceModel::IIOPortCommand;
using DeviceModel::intZDInstrument::EInstrument;
using DeviceModel::intZDInstrument::ERun;

// ---- Enumerations

enum TTNRTFEventType : std::uint8_t { rtfStart, rtfEnd };
// The numeric value matters, because the display names of GetCapillarySizeStrings are listed in
// value order: cs20 is entry 0 and cs100 entry 1. A new size belongs at the end, with its name
// added there too.
enum TTNCapillarySize : std::uint8_t { cs20, cs100 };
// Tells SetPhotometerParameters which kind of parameter its list of integers holds; the list
// itself does not say, so values passed with the wrong kind cannot be recognised by their type.
enum TPhotoMeterParamType : std::uint8_t { pmtOffset, pmtCalGain, pmtGain };
enum TTNProtocolErrorSeverity : std::uint8_t { pesInformation, pesWarning, pesError };
// What an instrument is busy with. tatNone is 0 and is also what an instrument answers when it
// does not override GetActivityType.
enum TTNActivityType : std::uint8_t {
    tatNone,
    tatCycling,
    tatRTF,
    tatSelfTest,
    tatSeekSamples,
    tatAdjustTemp,
    tatOther
};
// Distinguishes the seek variants behind the shared ISeekSamplesActivity, so a listener holding
// the common interface can tell them apart without asking for the special ones.
enum TTNSeekType : std::uint8_t { sstSingle, sstSingleMultiCh, sstCrossSeek };
// The reaction to one error number inside an error transaction, set for that number by
// AddResponseOverride.
enum TErrTransResponse : std::uint8_t { etrNone, etrSilent, etrRaise };
enum TErrTransHow : std::uint8_t { ethBreakAfterFirst, ethAll };
enum TSAMImportObjectType : std::uint8_t { sotSAMFile, sotTemplate, sotSampleList, sotExperiment };

// ---- Arrays and records

using TTNGainArray = std::vector<std::int32_t>;
using TTNFloArray = std::vector<double>;
using TTNEEPROM = std::vector<std::uint8_t>;

// Result of setting photometer parameters. Valid starts false and the lists start empty, so a
// default-made object means that there is no setting; test Valid before reading a value or
// indexing the lists.
struct TPhotometerSetting {
    bool Valid = false;
    TTNGainArray Values1;
    std::vector<std::int32_t> Values2;
    std::int32_t Value3 = 0;
};

// ---- Exceptions (each adds nothing to its base)

#define TN_CAROUSEL_EXCEPTION(Name, Parent)                                                                \
    class Name : public Parent {                                                                           \
    public:                                                                                                \
        using inherited = Parent;                                                                          \
        using inherited::inherited;                                                                        \
        const char* ClassName() const override { return #Name; }                                          \
    }
// Root of the hardware errors. A handler for EThermion also takes the processor, firmware,
// photometer, self-test and receiver time-out errors below it, but not ETNActivity or EEPMismatch,
// which hang elsewhere in the tree. In a chain of handlers the more derived class has to come
// first, or the base takes the exception. ClassName returns the macro's argument as text, so
// renaming a class changes that text as well.
TN_CAROUSEL_EXCEPTION(EThermion, EInstrument);
TN_CAROUSEL_EXCEPTION(EDallasProcessor, EThermion);
// Groups the firmware failures: code that treats a wrong check sum and a failed load alike can
// catch this class, and still tell them apart by EFirmwareCRC and EFirmwareLoad.
TN_CAROUSEL_EXCEPTION(EFirmware, EDallasProcessor);
TN_CAROUSEL_EXCEPTION(EFirmwareCRC, EFirmware);
TN_CAROUSEL_EXCEPTION(EFirmwareLoad, EFirmware);
// Sits directly below EThermion, so a handler for EDallasProcessor does not take it, unlike
// EFanStopTimeout, which is a processor error.
TN_CAROUSEL_EXCEPTION(ESelfTestTimeout, EThermion);
TN_CAROUSEL_EXCEPTION(EFanStopTimeout, EDallasProcessor);
TN_CAROUSEL_EXCEPTION(EProcessorSwitchFailed, EDallasProcessor);
TN_CAROUSEL_EXCEPTION(EPowerUpFailed, EDallasProcessor);
// Activity errors are siblings of EThermion. Code that wants both hardware and activity failures
// has to catch EInstrument.
TN_CAROUSEL_EXCEPTION(ETNActivity, EInstrument);
TN_CAROUSEL_EXCEPTION(ENoCalibrationValues, ETNActivity);
// A run error and not an EThermion: it passes handlers for the hardware errors and is taken by
// those for ERun.
TN_CAROUSEL_EXCEPTION(EEPMismatch, ERun);
// A wait on a receiver that ran out of time.
TN_CAROUSEL_EXCEPTION(EReceiverTimeout, EThermion);
// The photometer's exceptions.
TN_CAROUSEL_EXCEPTION(EPhotometer, EThermion);
// The four classes below EPhotometer separate the part that failed, while a handler for
// EPhotometer takes them all.
TN_CAROUSEL_EXCEPTION(EPhotometerMsgRegister, EPhotometer);
TN_CAROUSEL_EXCEPTION(EPhotometerGain, EPhotometer);
TN_CAROUSEL_EXCEPTION(EPhotometerLED, EPhotometer);
TN_CAROUSEL_EXCEPTION(EPhotometerUnusable, EPhotometer);
#undef TN_CAROUSEL_EXCEPTION

// ---- Interfaces

struct ITNActivity;
// Declared ahead because the command environment and the event types name these interfaces before
// their definitions.
struct ITNInstrument;
struct ITNErrorTransaction;
// The dispatcher passes receivers as plain pointers, for which this declaration is enough; using
// or deleting one needs the full class.
class TProtocolReceiver;

// Event method types ("activity" is the activity that reports).
using TTNCommandSendEvent = Rtl::TMethod<void(IIOPortCommand* aCommand)>;
using TTNProtocolSendEvent = Rtl::TMethod<void(ITNSendProtocol* aProtocol)>;
using TProtocolMethod = Rtl::TMethod<void(ITNActivity* aActivity, ITNReturnProtocol* aProtocol)>;
using TTemperatureMethod = Rtl::TMethod<void(ITNActivity* aActivity, double aTemperature, bool aReachedTarget)>;
using TTimeTemperatureMethod = Rtl::TMethod<void(ITNActivity* aActivity, std::int32_t aAccumulatedTime,
                                                 std::int32_t aTimeInterval, double aTemperature)>;
using TStartLEDHeatingPeriodMethod = Rtl::TMethod<void(ITNActivity* aActivity, double aTimeToHeat, double aElapsedTime)>;
using TLEDHeatingMethod = Rtl::TMethod<void(ITNActivity* aActivity, double aTimeToHeat, double aElapsedTime)>;
using TSampleSearchedMethod = Rtl::TMethod<void(ITNActivity* aActivity, std::int32_t aSamplePos, bool aFound)>;
using TSeekReportMethod = Rtl::TMethod<void(ITNActivity* aActivity, const std::vector<std::uint8_t>& aFoundPositions)>;
using TSampleMeasurementMethod = Rtl::TMethod<void(
    ITNActivity* aActivity, std::int32_t aProgramNo, std::int32_t aSegmentNo, std::int32_t aCycleNo,
    std::int32_t aSampleNo, std::int32_t aAccumulatedTime, std::int32_t aTimeInterval, std::int32_t aErrorCode,
    double aTemp, const std::vector<double>& aFluors, const std::vector<double>& aGains)>;
using TCalibrationReadingMethod =
    Rtl::TMethod<void(ITNActivity* aActivity, std::int32_t aAccumulatedTime, std::int32_t aTimeInterval,
                      std::int32_t aErrorCode, double aTemp, const std::vector<double>& aFluors)>;
using TSerialNumbersMethod = Rtl::TMethod<void(ITNActivity* aActivity, std::uint32_t aMeter, std::uint32_t aPhotometer)>;
using TNextProgramMethod = Rtl::TMethod<void(ITNActivity* aActivity, std::int32_t aProgramNo, std::int32_t aSegmentNo,
                                             std::int32_t aCycleNo)>;
using TNextSegmentMethod = Rtl::TMethod<void(ITNActivity* aActivity, std::int32_t aProgramNo, std::int32_t aSegmentNo,
                                             std::int32_t aCycleNo)>;
using TCalibrationMethod = Rtl::TMethod<void(ITNActivity* aActivity, const TTNGainArray& aCalibratedGains,
                                             const TTNGainArray& aStandardGains)>;
using TAdditionalCyclesMethod = Rtl::TMethod<void(ITNActivity* aActivity, bool aProgramAlreadyCompleted,
                                                  std::int32_t aProgramNo, std::int32_t aCycles)>;
using TEndProgramMethod = Rtl::TMethod<void(ITNActivity* aActivity, std::int32_t aProgramNo)>;

// The instrument's sending side. Write puts bytes on the line without an address, SendProtocol
// works with addressed frames, and the forms returning an ITNReturnProtocol also take the reply
// commands to wait for. Overloads are told apart by their arguments alone, so a dropped argument
// can silently choose a form that waits for nothing.
struct ITNCommandEnvironment : Rtl::IInterface {
    TN_INTERFACE(ITNCommandEnvironment, "{0CC4C9A6-8533-43F6-9B23-30178B41C2F3}");
    virtual Rtl::Intf<ITNCommandBuilder> GetCommandBuilder() = 0;
    virtual Rtl::Intf<ITNInstrument> GetInstrument() = 0;
    virtual Rtl::Intf<IIOPort> GetIOPort() = 0;
    virtual TTNCommandSendEvent GetOnCommandSend() = 0;
    virtual TTNProtocolSendEvent GetOnProtocolSend() = 0;
    // Takes a plain pointer while GetIOPort returns an interface reference. The port can be
    // absent, so code that needs a line has to test what GetIOPort gives; IdentifySeries treats a
    // missing port as an internal error.
    virtual void SetIOPort(IIOPort* value) = 0;
    virtual void SetOnCommandSend(TTNCommandSendEvent value) = 0;
    virtual void SetOnProtocolSend(TTNProtocolSendEvent value) = 0;
    virtual void ClearInstrumentProperties() = 0;
    // Makes a frame with address and command and no data. Sending is a separate step, so a caller
    // can complete the frame before handing it to one of the SendProtocol forms.
    virtual Rtl::Intf<ITNSendProtocol> CreateSendProtocol(std::uint8_t aAddress, std::uint8_t aCommand) = 0;
    // Sends bytes without naming a processor address. aCommands lists the command bytes accepted
    // as the answer, and aTimeout limits the wait for it.
    virtual Rtl::Intf<ITNReturnProtocol> SendCommand(const TByteList& aData, const TByteList& aCommands,
                                                     std::int32_t aTimeout) = 0;
    // Returns no reply: the caller gets neither the answer nor its error from this call and has to
    // pick them up elsewhere, for instance through a receiver of the dispatcher.
    virtual void SendProtocol(ITNSendProtocol* aProtocol, std::int32_t aReadTimeout) = 0;
    virtual void SendProtocol(std::uint8_t aAddress, std::uint8_t aCommand, const TByteList& aData,
                              bool aAddOffset) = 0;
    // aTimeout and aReadTimeout are neighbours of the same type, so exchanging them compiles
    // without a warning. Keep their order when adding or wrapping a call.
    virtual Rtl::Intf<ITNReturnProtocol> SendProtocol(ITNSendProtocol* aProtocol, const TByteList& aCommands,
                                                      std::int32_t aTimeout, std::int32_t aReadTimeout,
                                                      bool aRelayErrors) = 0;
    // Combines building and sending the frame with the wait for an answer. Two flags sit among the
    // integers, aAddOffset before the command list and aRelayErrors at the very end, and C++
    // converts between bool and integer silently, so check the positions one by one.
    virtual Rtl::Intf<ITNReturnProtocol> SendProtocol(std::uint8_t aAddress, std::uint8_t aCommand,
                                                      const TByteList& aData, bool aAddOffset,
                                                      const TByteList& aCommands, std::int32_t aTimeout,
                                                      std::int32_t aReadTimeout, bool aRelayErrors) = 0;
    virtual void WaitForIdle() = 0;
    // The one Write form without a strategy argument. The byte and text forms below also build the
    // command themselves and return it, so that the caller can follow it.
    virtual Rtl::Intf<IIOPortCommand> Write(const TByteList& aData) = 0;
    virtual Rtl::Intf<IIOPortCommand> Write(std::uint8_t aByte, DeviceModel::IIOPortWriteStrategy* aStrategy) = 0;
    // Returns nothing because the caller already holds the command it passes in.
    virtual void Write(IIOPortCommand* aCommand, DeviceModel::IIOPortWriteStrategy* aStrategy) = 0;
    virtual Rtl::Intf<IIOPortCommand> Write(const std::string& aText, DeviceModel::IIOPortWriteStrategy* aStrategy) = 0;
};

// Common base of the PIC and the two framed processors, without operations of its own. Both sides
// inherit it virtually, so an object reached along several interface paths still has a single
// micro-controller part.
struct ITNMicroController : Rtl::IInterface {
    TN_INTERFACE(ITNMicroController, "{8EF0FEED-8D2F-430D-82E9-CC085B51A025}");
};
struct ITNPicProcessor;
struct ITNRunProgramList;
// What the step and temperature processors have in common: start-up and reset, the heartbeat,
// EEPROM access and identification. Links run both ways, from a processor to its PIC with GetPic
// and back with the PIC's GetStep and GetTemp. The derived interfaces inherit it virtually, so
// that a model class has one copy of this part.
struct ITNBaseDallasProcessor : virtual ITNMicroController {
    TN_INTERFACE(ITNBaseDallasProcessor, "{EE658B6C-68CA-4294-B9C0-5A6CBFBF719B}");
    // The two serial numbers of a 16-character reply (meter, then photometer).
    virtual void DecodeSerialNumberProtocol(ITNReturnProtocol* aReply, std::uint32_t& aFirst, std::uint32_t& aSecond) = 0;
    virtual void Finalize() = 0;
    virtual void ForceReset() = 0;
    // The address byte of frames for this processor; the shared table ProcAddresses has 0x53 for
    // ptSTEP and 0x54 for ptTEMP.
    virtual std::uint8_t GetAddress() = 0;
    virtual std::string GetCRC() = 0;
    virtual bool GetEnabled() = 0;
    virtual std::string GetFirmwareVersion() = 0;
    virtual std::string GetLoaderVersion() = 0;
    virtual Rtl::Intf<ITNPicProcessor> GetPic() = 0;
    virtual bool GetPoweredUp() = 0;
    virtual TProcType GetProcType() = 0;
    virtual double GetTimestamp() = 0;
    virtual bool HasHeartbeat() = 0;
    virtual void Heartbeat() = 0;
    virtual void PowerUp() = 0;
    // One argument is a flat address; the overload with two takes a page and an offset within it.
    // The count of arguments decides, so turning one addressing form into the other means changing
    // the whole call.
    virtual std::int32_t ReadEEPROMByte(std::int32_t aAddress) = 0;
    virtual std::int32_t ReadEEPROMByte(std::int32_t aPage, std::int32_t aOffset) = 0;
    virtual std::int32_t ReadError() = 0;
    // The result tells whether it worked and aFailure carries the text that goes with a failure,
    // so a caller should read the text after testing the result.
    virtual bool RequestPrompt(std::string& aFailure) = 0;
    virtual void Reset() = 0;
    virtual void SendPICActivateCmd() = 0;
    virtual void Startup(bool aValidate) = 0;
};
// Drives the carousel motor, the LED and the photometer, and turns this processor's return frames
// into numbers. The Decode methods hand their results back through reference arguments and are
// given the frame by the caller, so receiving a frame and interpreting it stay separate steps.
struct ITNStepProcessor : virtual ITNBaseDallasProcessor {
    TN_INTERFACE(ITNStepProcessor, "{2B663D34-3E24-490D-8175-003D5EAC2D90}");
    virtual void ActivateHome(std::int32_t aPosition) = 0;
    virtual void Add10MoreCycles() = 0;
    // Takes a carousel position and gives a sample number; the two numberings need not agree, so
    // convert before comparing a reported position with a sample number.
    virtual std::int32_t CalcSampleNumber(std::int32_t aPosition) = 0;
    virtual void ControlTemp(std::int32_t aCode) = 0;
    // Gives a list of flags for one position, where DecodeSampleSearchResult gives a single flag.
    // The two read different kinds of search reply and cannot stand in for each other.
    virtual void DecodeAllWaveLengthSearchResult(ITNReturnProtocol* aProtocol, std::int32_t& aSamplePos,
                                                 std::vector<bool>& aFound) = 0;
    virtual void DecodeCalibrationReading(ITNReturnProtocol* aProtocol, double& aTemp, std::int32_t& aTimeInterval,
                                          std::vector<double>& aFluors) = 0;
    // Supplies the two gain arrays that DecodeSampleMeasurement needs as input, so these values
    // have to be there before measurements are decoded. Watch the order: the calibrated gains come
    // first here and the standard gains first there. Both have the same type, so the compiler does
    // not notice an exchange.
    virtual void DecodeCalibrationValues(ITNReturnProtocol* aProtocol, TTNGainArray& aCalibratedGains,
                                         TTNGainArray& aStandardGains) = 0;
    // The frame yields segment and cycle but no program number. A caller raising
    // TNextSegmentMethod, which carries all three, has to know the running program itself.
    virtual void DecodeNextSegmentProtocol(ITNReturnProtocol* aProtocol, std::int32_t& aSegmentNo,
                                           std::int32_t& aCycleNo) = 0;
    virtual void DecodeOverheatPacket(ITNReturnProtocol* aProtocol, bool& aOverheated) = 0;
    // Converts one measurement with the help of both gain arrays, which are read and not changed.
    // The results are the sample number, temperature, time interval and the per-channel
    // fluorescences and gains.
    virtual void DecodeSampleMeasurement(ITNReturnProtocol* aProtocol, std::int32_t& aSampleNo, double& aTemp,
                                         std::int32_t& aTimeInterval, std::vector<double>& aFluors,
                                         std::vector<double>& aGains, const TTNGainArray& aStandardGains,
                                         const TTNGainArray& aCalibratedGains) = 0;
    virtual void DecodeSampleSearchResult(ITNReturnProtocol* aProtocol, std::int32_t& aSamplePos, bool& aFound) = 0;
    // Yields a time interval, while TTimeTemperatureMethod also reports an accumulated time; the
    // running sum has to be kept by the receiver of the frames.
    virtual void DecodeTemperatureProtocol(ITNReturnProtocol* aProtocol, std::int32_t& aTimeInterval, double& aTemp) = 0;
    virtual void EndProgram() = 0;
    virtual bool GetDoneLEDHeating() = 0;
    virtual std::string GetDrawingNumberOfOptic() = 0;
    // Together with GetTimeToHeatLED this gives the two numbers that the LED heating events report
    // to their listeners.
    virtual double GetElapsedLEDHeatTime() = 0;
    virtual bool GetLEDHeated() = 0;
    virtual std::int32_t GetLEDMeasure() = 0;
    virtual std::int32_t GetLEDWarmup() = 0;
    // Tells whether calibration values are still wanted, the arrays that the measurement decoding
    // relies on.
    virtual bool GetNeedsCalibrationValues() = 0;
    virtual std::string GetPhotometerFinalCheckDate() = 0;
    virtual std::string GetPhotometerFirmware() = 0;
    virtual std::string GetPhotometerOpticSerialNumber() = 0;
    virtual std::string GetPhotometerSerialNumber() = 0;
    virtual std::string GetPhotometerServiceDate() = 0;
    virtual double GetTimeToHeatLED() = 0;
    virtual void InitMoveConstantly() = 0;
    // The measurement count has 32 bits here, while the instrument's own GetMeasurementCount has
    // 64; convert upwards and not the other way.
    virtual void QueryStatistics(std::int32_t& aRunCount, std::uint32_t& aMeasurementCount) = 0;
    virtual void SetCalibrationMode(bool aOn) = 0;
    virtual void SetDefaultPhotometerValues() = 0;
    virtual void SetPhotometerSignalStrengths(const std::string& aLED, const std::string& aGain4,
                                              const std::string& aGain5, const std::string& aGain6) = 0;
    // Warm-up comes first and measure second, whereas the overload with one argument sets the
    // measure setting: SetLED(1, 3) means warm-up 1 and measure 3, SetLED(3) means measure 3.
    virtual void SetLED(std::int32_t aWarmup, std::int32_t aMeasure) = 0;
    virtual void SetLED(std::int32_t aMeasure) = 0;
    virtual void SetMoveCarousel(std::int32_t aA, std::int32_t aB) = 0;
    virtual std::string SetPhotometerGain(std::int32_t aChannel, const std::string& aValue) = 0;
    virtual std::string SetPhotometerLED(const std::string& aValue) = 0;
    // The integers mean what aParamType says. Look at Valid in the returned setting before using
    // its values.
    virtual TPhotometerSetting SetPhotometerParameters(const std::vector<std::int32_t>& aValues,
                                                       TPhotoMeterParamType aParamType) = 0;
    virtual void SetTransparentMode(bool aOn) = 0;
    virtual void StartRun() = 0;
    virtual void TurnOffLED() = 0;
};
// Adds to the step processor what the 0-series does differently. Its run start has a name of its
// own and does not replace StartRun, so a caller must ask for this interface to reach it; calling
// StartRun through the base interface gives the ordinary start.
struct ITN130SStepProcessor : virtual ITNStepProcessor {
    TN_INTERFACE(ITN130SStepProcessor, "{0A116187-A4A0-4270-BDF5-2A84E53FCCE8}");
    // The temperature processor's interface declares LED switches of the same names. They are
    // separate operations, so the caller has to pick the processor that owns the LEDs in the
    // series at hand.
    virtual void SetCyclingLED(bool aOn) = 0;
    virtual void SetRunLED(bool aOn) = 0;
    // The series' own start of a run (it waits before the start command).
    virtual void StartRun130S() = 0;
};
// Looks after temperature, the lid and the capillary size. Lid news arrives as frames:
// DecodeLidStatusPacket and DecodeLidLockPacket extract the flag, the Notify methods pass it in,
// and GetLidIsOpen and GetLidIsLocked answer the question later.
struct ITNTempProcessor : virtual ITNBaseDallasProcessor {
    TN_INTERFACE(ITNTempProcessor, "{199F2410-8F4A-4655-BD89-35C73C2473AB}");
    // Offset, gain and divisor come out as three separate doubles in this order; since they share
    // a type, an exchanged argument would spoil temperatures without any error from the compiler.
    virtual void DecodeMeasurementParams(ITNReturnProtocol* aProtocol, double& aOffset, double& aGain,
                                         double& aDivisor) = 0;
    virtual void DecodeLidStatusPacket(ITNReturnProtocol* aProtocol, bool& aOpen) = 0;
    virtual void DecodeLidLockPacket(ITNReturnProtocol* aProtocol, bool& aLocked) = 0;
    virtual double DecodeTempMeasurement(ITNReturnProtocol* aProtocol) = 0;
    virtual bool GetLidIsLocked() = 0;
    virtual bool GetLidIsOpen() = 0;
    virtual void InitCapillarySize() = 0;
    virtual void InitTemperatureParams() = 0;
    // Takes a prepared frame, so the caller builds the run data and this processor sends it on.
    virtual void LoadRunData(ITNSendProtocol* aProtocol) = 0;
    virtual void LockLid() = 0;
    virtual void NotifyLidIsLocked(bool aValue) = 0;
    virtual void NotifyLidIsOpen(bool aValue) = 0;
    // Both numbers come back through references, the meter's first. TSerialNumbersMethod reports
    // them in the same order.
    virtual void ReadSerialNumbers(std::uint32_t& aMeter, std::uint32_t& aPhotometer) = 0;
    virtual void ReadMeasurementParams() = 0;
    virtual void SetCapillarySize(TTNCapillarySize aSize) = 0;
    virtual void SetCyclingLED(bool aOn) = 0;
    virtual void SetRunLED(bool aOn) = 0;
    // The parameters depend on the capillary size, so a change of size has to reach the
    // temperature settings as well as the size itself.
    virtual void SetTemperatureParams(TTNCapillarySize aSize) = 0;
    virtual void StartConstantTempReadings(double aTemperature) = 0;
    virtual void SwitchRunMode(bool aOn) = 0;
    virtual void UnlockLid() = 0;
    // Open and locked are two independent facts with an update of their own each; refreshing one
    // says nothing about the other.
    virtual void UpdateLidLockStatus() = 0;
    virtual void UpdateLidOpenStatus() = 0;
};

// The PIC that switches the line between the two processors. The line and the error decoding save and restore
// the active processor by its type (GetActiveProc, SetActiveProc of a type); the processor models switch by the
// processor object (GetActiveProcessor, SetActiveProc of a processor).
struct ITNPicProcessor : virtual ITNMicroController {
    // The four pure operations below are the minimum a PIC must provide. The others have defaults
    // describing a PIC without processors.
    TN_INTERFACE(ITNPicProcessor, "{D636BEA7-90B6-40C1-BDE1-C99A2BEE4232}");
    virtual TProcType GetActiveProc() = 0;
    // Pass an enumerator such as ptPIC and not a literal 0: an integer does not convert to
    // TProcType, but 0 converts to a null pointer and would select the overload for a processor
    // object.
    virtual void SetActiveProc(TProcType value) = 0;
    // Makes the processor the active one after the delay (ms).
    virtual void EnableStep(std::int32_t aDelay) = 0;
    virtual void EnableTemp(std::int32_t aDelay) = 0;
    // Null by default, as are GetStep and GetTemp, so a caller has to test the result before using
    // the processor.
    virtual Rtl::Intf<ITNBaseDallasProcessor> GetActiveProcessor() { return nullptr; }
    // The default ignores the call. A PIC model that supports processor objects must override this
    // together with GetActiveProcessor, or a switch asked for by object has no effect while one
    // asked for by type does.
    virtual void SetActiveProc(ITNBaseDallasProcessor* /*aProc*/) {}
    // True by default while the default SetEnabled ignores its value, so a PIC overriding neither
    // stays enabled.
    virtual bool GetEnabled() { return true; }
    virtual Rtl::Intf<ITNStepProcessor> GetStep() { return nullptr; }
    virtual Rtl::Intf<ITNTempProcessor> GetTemp() { return nullptr; }
    virtual void SetEnabled(bool /*value*/) {}
    virtual void Finalize() {}
    // A separate step from construction. A sub-class's CreatePicProcessor hands out a PIC whose
    // processors already exist, so a new PIC model has to be through this step before it is
    // returned.
    virtual void CreateDallasProcessors() {}
    virtual void LoadRunProtocol(ITNRunProgramList* /*aPrograms*/) {}
    virtual void Reset() {}
    virtual void StartUp(bool /*aLoadFirmware*/) {}
};

// The sub-class of an instrument series: the error handler of its series.
struct ITNInstrumentSubClass : Rtl::IInterface {
    // Keep the defaults below in mind when implementing this interface directly: they answer zero
    // channels and a warm-up of 0, whereas TTNInstrumentSubClass starts its warm-up default at 1.
    TN_INTERFACE(ITNInstrumentSubClass, "{6D068EAE-E280-4340-876B-960E4CD7DBA5}");
    // TTNInstrumentSubClass answers with the handler it keeps, so callers share one object per
    // series and must not treat it as their own copy.
    virtual Rtl::Intf<ITNErrorHandler> GetErrorHandler() = 0;
    // The series' LED defaults and its number of detection channels.
    virtual std::int32_t GetDefLEDMeasure() { return 0; }
    virtual std::int32_t GetDefLEDWarmup() { return 0; }
    // Says whether the series uses the warm-up setting; the default warm-up value alone does not
    // tell, since a series can have a number there and still not use it.
    virtual bool GetUseLEDWarmup() { return false; }
    // Also the fallback of GetDetectionWaveLengths, which ignores the LED setting unless
    // overridden. The third series does override it: setting 2 gives 6 channels and setting 3
    // gives 12, while its 0-series stays at 6.
    virtual std::int32_t GetChannels() { return 0; }
    // The PIC model of the series for the instrument, its two processors created; nil when the series has none.
    virtual Rtl::Intf<ITNPicProcessor> CreatePicProcessor(ITNInstrument* /*aInstrument*/) { return nullptr; }
    // Read together with GetMoveCarouselIsReadOnly. With a default of true and a read-only
    // setting, a stored false is overruled and the carousel moves; where the setting is not
    // read-only, the stored false counts.
    virtual bool GetDefMoveCarousel() { return true; }
    // The detection channels a run of the LED measure setting gives.
    virtual std::int32_t GetDetectionWaveLengths(std::int32_t /*aLEDMeasure*/) { return GetChannels(); }
    // The answer can change after construction: TTNInstrumentSubClass stores what SetHasLidLock
    // passes, whereas the default setter here drops it and the answer stays true.
    virtual bool GetHasLidLock() { return true; }
    // True: the instrument's move-carousel setting is always the series' default.
    virtual bool GetMoveCarouselIsReadOnly() { return true; }
    virtual void SetHasLidLock(bool /*value*/) {}
};

// Distributes return frames to the receivers waiting for them. Its operations come in pairs,
// create and destroy, register and unregister, add and remove an ignored command, and what one
// part of a pair sets up the other has to undo.
struct ITNProtocolDispatch : Rtl::IInterface {
    TN_INTERFACE(ITNProtocolDispatch, "{2FC16470-0AE1-4651-8D90-953DFB6DC80E}");
    // Concerns one command byte whose frames may stay without a receiver. The entry lasts beyond
    // the call, so code that needs it for a while must take it out again.
    virtual void AddIgnoredUnhandledProtocol(std::uint8_t aCommand) = 0;
    // Hands out a plain pointer that does not clean up after itself; return it through
    // DestroyReceiver on every path, the one of an exception included.
    virtual TProtocolReceiver* CreateReceiver(const std::string& aName, std::int32_t aTimeout,
                                              const TByteList& aCommands, bool aRelayErrors) = 0;
    // Takes the pointer by reference so that the caller's variable can be changed. Further copies
    // of the pointer are not touched and must not be used afterwards.
    virtual void DestroyReceiver(TProtocolReceiver*& aReceiver) = 0;
    virtual void DefaultHandler(ITNReturnProtocol* aProtocol) = 0;
    // For a receiver that exists already. The dispatcher gets a plain pointer, so unregister the
    // receiver before its life ends.
    virtual void RegisterReceiver(TProtocolReceiver* aReceiver) = 0;
    virtual void RemoveIgnoredUnhandledProtocol(std::uint8_t aCommand) = 0;
    // Tells the dispatcher that the line is about to serve another processor, which matters
    // because the framed processors share that line.
    virtual void SwitchingProcessors() = 0;
    virtual void UnregisterReceiver(TProtocolReceiver* aReceiver) = 0;
};

// The part common to the family's activities: what happens at the end, and whether return frames
// are received. The special activities inherit it virtually, so a class implementing several of
// them has one set of these operations.
struct ITNActivity : virtual DeviceModel::intZDInstrument::IInstrActivity {
    TN_INTERFACE(ITNActivity, "{5EC387EB-C270-43C3-AB95-4AB0709FCED4}");
    virtual TTNActivityType GetActivityType() = 0;
    // Stop command and lid unlocking at the end are switched separately; an activity that hands
    // over to another on the same instrument may want neither.
    virtual bool GetAtEndSendStopCommand() = 0;
    virtual bool GetAtEndUnlockLid() = 0;
    virtual DeviceModel::intZDInstrument::TInstrActivityMethod GetBeforeEachProtocol() = 0;
    virtual bool GetReceiveReturnProtocols() = 0;
    // Has no setter, unlike its neighbours: the activity itself decides whether it waits for an
    // end frame.
    virtual bool GetWaitForEndProtocol() = 0;
    virtual void SetAtEndSendStopCommand(bool aValue) = 0;
    virtual void SetAtEndUnlockLid(bool aValue) = 0;
    virtual void SetBeforeEachProtocol(DeviceModel::intZDInstrument::TInstrActivityMethod aValue) = 0;
    virtual void SetReceiveReturnProtocols(bool aValue) = 0;
};
// Brings the instrument to a target temperature. The temperature event carries its own reached
// flag, so a listener can see the target reached whether or not EndWhenTargetReached makes that
// the end.
struct IAdjustTempActivity : virtual ITNActivity {
    TN_INTERFACE(IAdjustTempActivity, "{619F0E62-94A6-4F16-A982-004AD1FC6D72}");
    virtual bool GetEndWhenTargetReached() = 0;
    virtual double GetCurrentTemp() = 0;
    virtual TTemperatureMethod GetOnTemperature() = 0;
    virtual double GetTargetTemp() = 0;
    virtual void SetEndWhenTargetReached(bool aValue) = 0;
    virtual void SetOnTemperature(TTemperatureMethod aValue) = 0;
    virtual void SetTargetTemp(double aValue) = 0;
};
// The shared part of the seek variants: LED settings, lid, threshold and the progress events.
// Sample numbers and the report of a whole seek are added by the derived interfaces. The seek type
// has no setter because it belongs to the kind of activity.
struct ISeekSamplesActivity : virtual ITNActivity {
    TN_INTERFACE(ISeekSamplesActivity, "{779137AF-1D4B-412F-A0A7-F0B149E5FC0E}");
    virtual std::int32_t GetAccumulatedTime() = 0;
    virtual std::int32_t GetFoundCount() = 0;
    virtual std::int32_t GetLEDMeasure() = 0;
    virtual std::int32_t GetLEDWarmup() = 0;
    virtual bool GetLockLidWhenStarting() = 0;
    virtual DeviceModel::intZDInstrument::TInstrActivityMethod GetOnSeekAborted() = 0;
    virtual TLEDHeatingMethod GetOnLEDHeatingUp() = 0;
    virtual TSampleSearchedMethod GetOnSampleSearched() = 0;
    virtual TStartLEDHeatingPeriodMethod GetOnStartLEDHeatingPeriod() = 0;
    virtual DeviceModel::intZDInstrument::TInstrActivityMethod GetOnStartSeeking() = 0;
    virtual TTimeTemperatureMethod GetOnTemperature() = 0;
    virtual bool GetSeekAborted() = 0;
    virtual TTNSeekType GetSeekType() = 0;
    virtual bool GetTurnOffLED() = 0;
    virtual bool GetUpdateLED() = 0;
    virtual bool GetUseThreshold() = 0;
    // Takes no arguments, so the LED measure and warm-up settings have to be set on the activity
    // before this is called.
    virtual void InitLED() = 0;
    virtual void SetLEDMeasure(std::int32_t aValue) = 0;
    virtual void SetLEDWarmup(std::int32_t aValue) = 0;
    virtual void SetLockLidWhenStarting(bool aValue) = 0;
    virtual void SetOnLEDHeatingUp(TLEDHeatingMethod aValue) = 0;
    // The event delivers a carousel position, whereas the single seeks are given a sample number;
    // use the instrument's CalcSampleNumber to get from one to the other.
    virtual void SetOnSampleSearched(TSampleSearchedMethod aValue) = 0;
    virtual void SetOnSeekAborted(DeviceModel::intZDInstrument::TInstrActivityMethod aValue) = 0;
    virtual void SetOnStartLEDHeatingPeriod(TStartLEDHeatingPeriodMethod aValue) = 0;
    virtual void SetOnStartSeeking(DeviceModel::intZDInstrument::TInstrActivityMethod aValue) = 0;
    virtual void SetOnTemperature(TTimeTemperatureMethod aValue) = 0;
    virtual void SetTurnOffLED(bool aValue) = 0;
    virtual void SetUpdateLED(bool aValue) = 0;
    virtual void SetUseThreshold(bool aValue) = 0;
};
// Seeks one sample and can pass on stepper status frames undecoded, as TProtocolMethod hands over
// the return frame itself.
struct ISingleSeekActivity : virtual ISeekSamplesActivity {
    TN_INTERFACE(ISingleSeekActivity, "{6D427AEF-4943-4405-B676-85592747C467}");
    virtual TProtocolMethod GetOnStepperStatus() = 0;
    virtual std::int32_t GetSampleNo() = 0;
    virtual void SetOnStepperStatus(TProtocolMethod aValue) = 0;
    virtual void SetSampleNo(std::int32_t aValue) = 0;
};
// Has the same sample number operations as ISingleSeekActivity but is not derived from it, so code
// has to ask for each of the two interfaces separately.
struct ISingleSeekMultiChActivity : virtual ISeekSamplesActivity {
    TN_INTERFACE(ISingleSeekMultiChActivity, "{34FF0B59-2AC8-4071-8232-C91AE74009FC}");
    virtual std::int32_t GetSampleNo() = 0;
    virtual void SetSampleNo(std::int32_t aValue) = 0;
};
// Reports its findings as one list in addition to the per-position events of the base. The
// positions are bytes, which is ample for a carousel of 32.
struct ICrossSeekActivity : virtual ISeekSamplesActivity {
    TN_INTERFACE(ICrossSeekActivity, "{48166050-700A-48C9-B9B9-352872049146}");
    virtual TSeekReportMethod GetOnSeekReport() = 0;
    virtual std::int32_t GetSeekCount() = 0;
    virtual void SetOnSeekReport(TSeekReportMethod aValue) = 0;
    virtual void SetSeekCount(std::int32_t aValue) = 0;
};
// Adds no operations; the identifier alone lets code recognise a self-test activity.
struct ISelfTestActivity : virtual ITNActivity {
    TN_INTERFACE(ISelfTestActivity, "{B361BDF2-75F5-4D57-ADD3-BFE14A984927}");
};
// Repeats three events of the seek activities with the same types without being one of them, so a
// query for ISeekSamplesActivity is not a way to reach them.
struct IStepSelfTestActivity : virtual ITNActivity {
    TN_INTERFACE(IStepSelfTestActivity, "{64875B56-FBE8-483D-9962-EB6EA6EC77EE}");
    virtual DeviceModel::intZDInstrument::TInstrActivityMethod GetOnSeekAborted() = 0;
    virtual TSampleSearchedMethod GetOnSampleSearched() = 0;
    virtual TTimeTemperatureMethod GetOnTemperature() = 0;
    virtual void SetOnSeekAborted(DeviceModel::intZDInstrument::TInstrActivityMethod aValue) = 0;
    virtual void SetOnSampleSearched(TSampleSearchedMethod aValue) = 0;
    virtual void SetOnTemperature(TTimeTemperatureMethod aValue) = 0;
};
// Runs the cycling programs of an experiment and reports progress: programs, segments,
// temperatures, measurements and the end. The program list and the events are handed in through
// setters, and an event nobody sets is one whose news is lost to the caller. Cycles can be added
// and programs ended while it runs.
struct ICyclingActivity : virtual ITNActivity {
    TN_INTERFACE(ICyclingActivity, "{6E02CCA3-988C-4E9E-8F04-2B64E13ECF56}");
    virtual std::int32_t GetAccumulatedTime() = 0;
    virtual std::string GetExperimentID() = 0;
    virtual std::string GetExperimentName() = 0;
    // Passes both gain arrays, calibrated first, in the order in which DecodeCalibrationValues
    // delivers them.
    virtual TCalibrationMethod GetOnCalibrationValues() = 0;
    virtual TProtocolMethod GetOnEndMeasuringCycle() = 0;
    virtual DeviceModel::intZDInstrument::TInstrActivityMethod GetOnEndRun() = 0;
    virtual TNextProgramMethod GetOnNextProgram() = 0;
    virtual TNextSegmentMethod GetOnNextSegment() = 0;
    // One call describes one sample in one cycle. The event carries an error code next to the
    // values, so a listener should look at it before using the fluorescences.
    virtual TSampleMeasurementMethod GetOnSampleMeasurement() = 0;
    virtual TSerialNumbersMethod GetOnSerialNumbers() = 0;
    virtual TProtocolMethod GetOnStepperStatus() = 0;
    virtual TTimeTemperatureMethod GetOnTemperature() = 0;
    virtual Rtl::Intf<ITNRunProgramList> GetRunPrograms() = 0;
    virtual bool GetTurnOffLED() = 0;
    virtual void SetExperimentID(const std::string& aValue) = 0;
    virtual void SetExperimentName(const std::string& aValue) = 0;
    virtual void SetOnCalibrationValues(TCalibrationMethod aValue) = 0;
    virtual void SetOnEndMeasuringCycle(TProtocolMethod aValue) = 0;
    virtual void SetOnEndRun(DeviceModel::intZDInstrument::TInstrActivityMethod aValue) = 0;
    virtual void SetOnNextProgram(TNextProgramMethod aValue) = 0;
    virtual void SetOnNextSegment(TNextSegmentMethod aValue) = 0;
    virtual void SetOnSampleMeasurement(TSampleMeasurementMethod aValue) = 0;
    virtual void SetOnSerialNumbers(TSerialNumbersMethod aValue) = 0;
    virtual void SetOnStepperStatus(TProtocolMethod aValue) = 0;
    virtual void SetOnTemperature(TTimeTemperatureMethod aValue) = 0;
    virtual void SetRunPrograms(ITNRunProgramList* aValue) = 0;
    virtual void SetTurnOffLED(bool aValue) = 0;
    // Only 10 cycles at a time (an assertion otherwise); nothing while an abort is under way.
    virtual void AddAdditionalCycles(std::int32_t aCycles) = 0;
    // The waiting form gives the outcome at once, with the program number through the reference.
    // After AddAdditionalCycles, which returns nothing, the outcome is found through
    // GetAdditionalCyclesInfo or the additional-cycles event.
    virtual bool AddAdditionalCyclesAndWait(std::int32_t aCycles, std::int32_t& aProgramNo) = 0;
    virtual void EndProgram() = 0;
    // Read aAccepted first; the program number has a meaning when the cycles were accepted.
    virtual void GetAdditionalCyclesInfo(bool& aAccepted, std::int32_t& aProgramNo) = 0;
    virtual TAdditionalCyclesMethod GetOnAdditionalCycles() = 0;
    virtual TEndProgramMethod GetOnEndProgram() = 0;
    virtual void SetOnAdditionalCycles(TAdditionalCyclesMethod aValue) = 0;
    virtual void SetOnEndProgram(TEndProgramMethod aValue) = 0;
};
// Holds a sample at a temperature and reads its fluorescence while gains and LED power are
// adjusted. It keeps wanted and present values apart: the targets have setters, the current values
// can just be read, so a new target need not show in the current value at once. Temperature and
// seeking are left to two activities of their own, available through GetAdjustTempActivity and
// GetSeekActivity.
struct IRTFActivity : virtual ITNActivity {
    TN_INTERFACE(IRTFActivity, "{0A411A72-E352-4435-95FE-2B144D107B48}");
    virtual std::int32_t GetAccumulatedTime() = 0;
    virtual Rtl::Intf<IAdjustTempActivity> GetAdjustTempActivity() = 0;
    // The gains are addressed by index and the same index in GetTargetGains gives the wanted value
    // for the same entry.
    virtual std::int32_t GetCurrentGains(std::int32_t aIndex) = 0;
    virtual std::int32_t GetCurrentLEDPower() = 0;
    virtual std::int32_t GetCurrentSample() = 0;
    virtual double GetCurrentTemp() = 0;
    virtual Rtl::Intf<BaseModel::IDetectionFormat> GetDetectionFormat() = 0;
    virtual TCalibrationReadingMethod GetOnCalibrationReading() = 0;
    virtual TTimeTemperatureMethod GetOnTemperature() = 0;
    virtual Rtl::Intf<ISingleSeekActivity> GetSeekActivity() = 0;
    virtual std::int32_t GetTargetGains(std::int32_t aIndex) = 0;
    virtual std::int32_t GetTargetLEDPower() = 0;
    virtual std::int32_t GetTargetSample() = 0;
    // A whole number here, although the current temperature and IAdjustTempActivity's target are
    // doubles; a fractional target such as 37.5 cannot be expressed.
    virtual std::int32_t GetTargetTemp() = 0;
    virtual bool GetTurnOffLED() = 0;
    virtual void SetDetectionFormat(BaseModel::IDetectionFormat* aValue) = 0;
    virtual void SetOnCalibrationReading(TCalibrationReadingMethod aValue) = 0;
    virtual void SetOnTemperature(TTimeTemperatureMethod aValue) = 0;
    virtual void SetTargetGains(std::int32_t aIndex, std::int32_t aValue) = 0;
    virtual void SetTargetLEDPower(std::int32_t aValue) = 0;
    virtual void SetTargetSample(std::int32_t aValue) = 0;
    virtual void SetTargetTemp(std::int32_t aValue) = 0;
    virtual void SetTurnOffLED(bool aValue) = 0;
};
// TTNCarousel implements this with an atomic size that starts as cs20, so the size can be read
// while another thread sets it. A reader that needs one size throughout a calculation should fetch
// it once.
struct ITNCarousel : Rtl::IInterface {
    TN_INTERFACE(ITNCarousel, "{9EEF3446-626A-4C32-AC80-ACFB0F88F532}");
    virtual TTNCapillarySize GetCapillarySize() = 0;
    virtual void SetCapillarySize(TTNCapillarySize value) = 0;
    virtual std::int32_t GetPositionCount() = 0;
};

// Brackets a group of commands so that errors arriving in between are judged together. Start opens
// the bracket and either Commit or Rollback closes it; leaving by an exception needs a Rollback as
// well, or the transaction stays active.
struct ITNErrorTransaction : Rtl::IInterface {
    TN_INTERFACE(ITNErrorTransaction, "{E074DA5F-62AA-4144-9110-1E2B5A3BAF8E}");
    // Applies to a single error number and has to be in place before the errors are evaluated, so
    // add overrides ahead of Commit.
    virtual void AddResponseOverride(std::uint8_t aNumber, TErrTransResponse aResponse) = 0;
    // With aRaiseErrors false the transaction ends without asking for exceptions, and the caller
    // has to find out about errors in another way.
    virtual void Commit(bool aRaiseErrors) = 0;
    virtual bool GetActive() = 0;
    virtual bool GetGotErrorOnOtherProcessor() = 0;
    // TProcType has no value for none, and its 0 is ptPIC, so the answer is meaningful after
    // GetGotErrorOnOtherProcessor has returned true and not before.
    virtual TProcType GetOtherErrorOnProcessor() = 0;
    virtual bool GetRetrieveErrorOnOtherProcessor() = 0;
    virtual void Rollback() = 0;
    virtual void SetRetrieveErrorOnOtherProcessor(bool value) = 0;
    virtual void Start() = 0;
};

// Ties the instrument's error log to the error table of the series. Set the handler before calling
// ProvideErrorHandlerInfo, which takes no argument and so has to rely on the one already set.
struct ITNInstrumentErrorLog : DeviceModel::intZDInstrument::IEMInstrumentErrorLog {
    TN_INTERFACE(ITNInstrumentErrorLog, "{BC624D84-C5F8-46FF-8F31-AB7FF2C6C735}");
    virtual void ProvideErrorHandlerInfo() = 0;
    virtual Rtl::Intf<ITNErrorHandler> GetErrorHandler() = 0;
    virtual void SetErrorHandler(ITNErrorHandler* value) = 0;
};

// The carousel instrument: what the line, the dispatcher and the error decoding call of it. GetErrorLog and
// GetSubClass are its instrument base's; the family's further operations join with the instrument itself.
struct ITNInstrument : Rtl::IInterface {
    // The pure operations form the core that the line and the error decoding need; the rest has
    // harmless defaults. When adding an operation, a default keeps other implementations compiling
    // but also hides that they do not answer it.
    TN_INTERFACE(ITNInstrument, "{8228DA6D-1F77-46BD-9F78-DABCC44B90BF}");
    virtual Rtl::Intf<ITNCommandEnvironment> GetCmdEnv() = 0;
    virtual Rtl::Intf<ITNPicProcessor> GetPic() = 0;
    virtual Rtl::Intf<ITNProtocolDispatch> GetProtocolDispatch() = 0;
    // Logs the frame's error in the error log (number: the frame's error code).
    virtual void HandleProtocolError(ITNReturnProtocol* aProtocol) = 0;
    // Logs the error number at the time in the error log.
    virtual void HandleProtocolError(std::int32_t aError, double aDateTime) = 0;
    // Concerns a frame that arrived, whereas the two HandleProtocolError forms deal with errors,
    // by frame or by number and time.
    virtual void HandleProtocolReceived(ITNReturnProtocol* aProtocol) = 0;
    // The pending error of the processor, as an error object of the instrument's error handler.
    virtual Rtl::Intf<ITNInstrumentError> RetrieveError(TProcType aProcType) = 0;
    // Returns the family's own log interface, so callers reach the error handler of the log
    // without a cast.
    virtual Rtl::Intf<ITNInstrumentErrorLog> GetErrorLog() = 0;
    virtual Rtl::Intf<ITNInstrumentSubClass> GetSubClass() = 0;
    // What the processor models use of their instrument.
    virtual Rtl::Intf<ITNCarousel> GetCarousel() { return nullptr; }
    // False without an override, while the sub-class interface answers true by default; an
    // instrument has to pass on its sub-class's answer for the series' lid lock to count.
    virtual bool GetHasLidLock() { return false; }
    // The instrument's effective setting. For a series where the user may not change it,
    // EffectiveMoveCarousel replaces the stored value by the series' default.
    virtual bool GetMoveCarouselConstantly() { return false; }
    // The sample number of a carousel position (the position itself when no sample container knows it).
    virtual std::int32_t CalcSampleNumber(std::int32_t aPosition) { return aPosition; }
    // The instrument's event dispatcher thread (firmware status events); nil when it has none.
    virtual Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher() { return nullptr; }
    // The return commands the instrument sends unasked: lid status, lid lock and overheat.
    virtual TByteList GetMonitoredCommands() { return TByteList{0x2C, 0x2D, 0x3A}; }

    // What the activities, run threads and the user interface use of the instrument. The defaults are those of
    // an instrument without processors; the family's instrument answers them all.
    virtual bool GetAcceptAnyProtocolError() { return false; }
    // tatNone without an override, so code waiting for an idle instrument sees such an instrument
    // as idle.
    virtual TTNActivityType GetActivityType() { return tatNone; }
    // False can mean unlocked or simply not known, since it is also the default answer of an
    // instrument without processors.
    virtual bool GetLidIsLocked() { return false; }
    virtual bool GetLidIsOpen() { return false; }
    virtual std::uint64_t GetMeasurementCount() { return 0; }
    virtual std::uint32_t GetMeterSerialNumber() { return 0; }
    virtual std::uint32_t GetPhotoMeterSerialNumber() { return 0; }
    virtual std::string GetPM_DrawingNumberofOptic() { return std::string(); }
    virtual std::string GetPM_FinalCheckDate() { return std::string(); }
    virtual std::string GetPM_FirmwareVersion() { return std::string(); }
    virtual std::string GetPM_OpticSerialNumber() { return std::string(); }
    virtual std::string GetPM_ServiceDate() { return std::string(); }
    virtual std::int32_t GetRunCount() { return 0; }
    // Shortcuts past the PIC to its processors. Null is a normal answer here and in GetTemp, so
    // test it before use.
    virtual Rtl::Intf<ITNStepProcessor> GetStep() { return nullptr; }
    virtual Rtl::Intf<ITNTempProcessor> GetTemp() { return nullptr; }
    virtual bool GetIsInitializing() { return false; }
    virtual bool GetPhotometerUnusable() { return false; }
    // The empty setters from here on drop their value without a sign. An implementation that
    // overrides a getter must override its setter as well, or a stored value appears to be
    // accepted and is lost.
    virtual void SetCalibrationMode(bool /*aOn*/) {}
    virtual void SetCapillarySize(TTNCapillarySize /*aSize*/) {}
    virtual void SetMeasurementCount(std::uint64_t /*aValue*/) {}
    virtual void SetMoveCarouselConstantly(bool /*aValue*/) {}
    virtual void SetPic(ITNPicProcessor* /*aValue*/) {}
    virtual void SetRunCount(std::int32_t /*aValue*/) {}
    virtual void AfterRTF() {}
    // The two lid notifications have their counterparts in the temperature processor, which learns
    // of the lid from its frames.
    virtual void NotifyLidIsOpen(bool /*aOpen*/) {}
    virtual void NotifyLidIsLocked(bool /*aLocked*/) {}
    virtual void Add10MoreCycles() {}
    virtual void LoadRunProtocol(ITNRunProgramList* /*aPrograms*/) {}
    virtual void PrepareForCycling(std::int32_t /*aA*/, std::int32_t /*aB*/) {}
    virtual void QueryStatistics() {}
    virtual TPhotometerSetting SetPhotometerParameters(const std::vector<std::int32_t>& /*aValues*/,
                                                       TPhotoMeterParamType /*aKind*/) {
        // The default-made setting has Valid false, which tells the caller that nothing was set.
        return TPhotometerSetting();
    }
    virtual void StartRun() {}
    // Returns whether the date was updated; false is also the answer of an instrument that cannot
    // do it.
    virtual bool UpdateLastCalibrationDate() { return false; }
    virtual void UpdateLidOpenStatus() {}
    virtual void UpdatePhotometerSignalStrengths(bool /*aSignalReduction*/) {}
    // One activity each, run on the calling thread (not as the instrument's main activity).
    virtual void AdjustTemperature(double /*aTarget*/, bool /*aReceiveReturns*/) {}
    // The integer is a count here but a sample number in SingleSeek. The signatures are otherwise
    // identical, so a mix-up of the two calls compiles.
    virtual void CrossSeek(std::int32_t /*aCount*/, bool /*aUseThreshold*/) {}
    virtual void SingleSeek(std::int32_t /*aSampleNo*/, bool /*aUseThreshold*/) {}
    // The instrument lost its line (the activities' time-out): counters and the lid unlock stop until the next
    // connection.
    virtual void TNUnableToCommunicate() {}
};

// The instrument's own view, for its command environment.
struct ITNInstrumentImpl : Rtl::IInterface {
    TN_INTERFACE(ITNInstrumentImpl, "{3A8E5D27-C916-4F0B-A7D3-51E2B08C64F9}");
    // The instrument receives the frame reader's handler and gives it an error handler through its
    // SetErrorHandler; the environment thus needs no knowledge of the hardware series.
    virtual void ProvideErrorHandler(ITNProtocolMsgHandler* aHandler) = 0;
};

// The family's run segments, programs and program lists (the experiment model's classes answer them; the download
// of the run programs reads them through the run model's operations).
struct ITNRunSegment : virtual DeviceModel::intATInstrument::IATRunSegment {
    // Adds nothing but an identifier to the base segment, as ITNRunProgram does for programs. The
    // virtual base lets the model's class combine it with the base's own implementation.
    TN_INTERFACE(ITNRunSegment, "{6B7E8176-1EB4-499A-AEEE-26446E14C790}");
};
struct ITNRunProgram : virtual DeviceModel::intATInstrument::IATRunProgram {
    TN_INTERFACE(ITNRunProgram, "{19073E09-ED66-4E1D-B6F6-7B876119DA08}");
};
// The LED and capillary settings of a carousel run.
struct ITNRunProgramList : virtual DeviceModel::intATInstrument::IATRunProgramList {
    // The settings belong to the whole list and not to single programs, so a run uses one
    // capillary size and one LED setting throughout.
    TN_INTERFACE(ITNRunProgramList, "{867E2C8B-F3AE-407A-8AA3-56755A4EB79D}");
    virtual TTNCapillarySize GetCapillarySize() = 0;
    // The display names in value order (the list cleared first, inside one update bracket).
    virtual void GetCapillarySizeStrings(Rtl::TStrings* strings) = 0;
    // The number that the sub-class's GetDetectionWaveLengths turns into a channel count.
    virtual std::int32_t GetLEDMeasure() = 0;
    virtual void GetLEDMeasureStrings(Rtl::TStrings* strings) = 0;
    virtual std::int32_t GetLEDWarmup() = 0;
    virtual void GetLEDWarmupStrings(Rtl::TStrings* strings) = 0;
    virtual bool GetUseSignalReduction() = 0;
    // Each reports its change under its own name; a new LED measure sets the channel count first.
    virtual void SetCapillarySize(TTNCapillarySize value) = 0;
    // The channel count goes first so that a listener told of the new setting already reads the
    // matching count. In the third series a change from 2 to 3 raises it from 6 to 12.
    virtual void SetLEDMeasure(std::int32_t value) = 0;
    virtual void SetLEDWarmup(std::int32_t value) = 0;
    virtual void SetUseSignalReduction(bool value) = 0;
};
// Like the interfaces from here to ITNExperiment, this one has an identifier and no operations. It
// serves to recognise an object; changing the identifier would make such queries fail.
struct ITNRunProtocol : Rtl::IInterface {
    TN_INTERFACE(ITNRunProtocol, "{227799AA-37D3-465E-AEE6-FF4438891540}");
};
struct ITNRun : Rtl::IInterface {
    TN_INTERFACE(ITNRun, "{0E9581C8-EAD7-44D1-BD44-969DAA55E0DD}");
};
struct ITNAcquisitionLogItem : Rtl::IInterface {
    TN_INTERFACE(ITNAcquisitionLogItem, "{EBABFB49-8A6F-4F29-9823-DAC435AE8BBE}");
};
struct ITNAcquisition : Rtl::IInterface {
    TN_INTERFACE(ITNAcquisition, "{2D1417D7-78F6-4606-8C47-7D18004336BD}");
};
struct ITNSample : Rtl::IInterface {
    TN_INTERFACE(ITNSample, "{25FA1A86-7373-412B-A824-ED9D3906C46A}");
};
struct ITNExperiment : Rtl::IInterface {
    TN_INTERFACE(ITNExperiment, "{59FCB084-F498-4524-BE1D-E40D602C588E}");
};
// Lets the experiment model answer questions of the family that the instrument side cannot answer
// itself.
struct ITNExpModelExtension : virtual BaseStore::IExpModelExtension {
    TN_INTERFACE(ITNExpModelExtension, "{0157F519-7E26-48E0-8CA5-84210AD57AE3}");
    virtual bool GetCarouselIdRequired() = 0;
    // The command number alone is not the key: the processor type goes with it, because the same
    // number may belong to different processors.
    virtual std::string LookupCmdComment(std::int32_t aCommand, TProcType aProcType) = 0;
};
struct ITNInstrumentDetector : Rtl::IInterface {
    TN_INTERFACE(ITNInstrumentDetector, "{4B16457E-048D-429A-9E92-4F8D9214CDE7}");
};
// What a subscriber gets for a stray byte: the byte, the instrument it came from and a ready text,
// so no look-up is needed when the article is handled.
struct ITNGarbageArticle : BaseRuntime::IPubArticle {
    TN_INTERFACE(ITNGarbageArticle, "{77DDCE26-B8BE-4226-B36F-4C773AB3440F}");
    virtual std::uint8_t GetData() = 0;
    virtual Rtl::Intf<ITNInstrument> GetInstrument() = 0;
    virtual std::string GetMessage() = 0;
};
struct ITNOperationLog : Rtl::IInterface {
    TN_INTERFACE(ITNOperationLog, "{3CFBDB5C-1102-4BC4-AFEB-CD90774B2937}");
};
struct ITNOperationLogItem : Rtl::IInterface {
    TN_INTERFACE(ITNOperationLogItem, "{8839F109-D1DB-431B-871B-19B551722F3A}");
};
// A family communication item: the identifier is the generic item's, so an older item reads as a family item.
struct ITNCommItem : DeviceModel::intZDInstrument::IEMCommItem {
    // Because of the shared identifier, a successful query does not prove that an object has the
    // operations below. A dynamic_cast does, and UpgradeFromVersion1 relies on it.
    TN_INTERFACE(ITNCommItem, "{D43CEA7A-5D12-4B3C-AE05-36C5321858A9}");
    virtual std::string DataAsLogString() = 0;
    virtual std::uint8_t GetCmd() = 0;
    // The result is a pointer that may be null for an item without data; test it before reading,
    // as the upgrade to TTNCommItem2 does.
    virtual TIOCommandData GetData() = 0;
    virtual TProcType GetProcType() = 0;
    virtual void SetCmd(std::uint8_t value) = 0;
    virtual void SetData(const TIOCommandData& value) = 0;
    virtual void SetProcType(TProcType value) = 0;
};
struct ITNCommLog : Rtl::IInterface {
    TN_INTERFACE(ITNCommLog, "{95211C13-4040-4552-9694-4257D25ECDE9}");
};
struct ISAMImporter : Rtl::IInterface {
    TN_INTERFACE(ISAMImporter, "{7157EB70-B99F-4D4F-931E-28529DE416A6}");
};

// ---- Small classes of the unit

// The family's sample-type code of a SAM file's sample type.
std::int32_t SAMToTN4SampleType(BaseModelSupport::TAbtSampleType aSampleType);

// A byte the instrument's line delivered outside any frame.
class TTNGarbageArticle : public BaseRuntime::TPubArticle, public ITNGarbageArticle {
    TN_CLASS(TTNGarbageArticle, BaseRuntime::TPubArticle, ITNGarbageArticle)
    TN_FORWARD_IPUBARTICLE(BaseRuntime::TPubArticle)
public:
    // Leaves the article without an instrument, with byte 0 and no text, so GetInstrument can
    // return null.
    TTNGarbageArticle() = default;
    TTNGarbageArticle(const std::string& aAuthor, const std::string& aName, ITNInstrument* aInstrument,
                      std::uint8_t aData, std::string aMessage);
    std::uint8_t GetData() override { return FData; }
    Rtl::Intf<ITNInstrument> GetInstrument() override { return FInstrument; }
    std::string GetMessage() override { return FMessage; }

private:
    // Kept as an interface reference although the constructor takes a plain pointer.
    Rtl::Intf<ITNInstrument> FInstrument;
    std::uint8_t FData = 0;
    std::string FMessage;
};

// Announces the start or end of an RTF to subscribers of the instrument topic. It has no source
// object, in contrast to the instrument events below, so a listener cannot tell from it which
// instrument is meant.
class TTNRTFEvent : public BaseModel::TEMNelkoPublishEventObject {
    TN_CLASS(TTNRTFEvent, BaseModel::TEMNelkoPublishEventObject)
public:
    explicit TTNRTFEvent(TTNRTFEventType aEventType)
        : TEMNelkoPublishEventObject(DeviceModel::intZDInstrument::AUT_INSTRUMENT), EventType(aEventType) {}
    TTNRTFEventType EventType;
};

using DeviceModel::intZDInstrument::TEMInstrumentEventObject;

// Carries one calibration report as plain values. The numbers are copied into the event, so it
// stays usable after the sender's vector is gone.
class TTNCalibrationEventObject : public TEMInstrumentEventObject {
    TN_CLASS(TTNCalibrationEventObject, TEMInstrumentEventObject)
public:
    TTNCalibrationEventObject(BaseRuntime::IIntfPersistent* aSource, std::string aText, std::int32_t aValue,
                              std::uint8_t aByte, double aDouble, const std::vector<double>& aValues)
        : TEMInstrumentEventObject(aSource), Text(std::move(aText)), Value(aValue), Byte(aByte), Double(aDouble),
          Values(aValues.begin(), aValues.end()) {}
    std::string Text;
    std::int32_t Value;
    std::uint8_t Byte;
    double Double;
    std::vector<double> Values;
};

// Names its two numbers by order alone, and both are of one type; sender and listener have to
// agree which comes first.
class TTNSingleSampleSeekEvent : public TEMInstrumentEventObject {
    TN_CLASS(TTNSingleSampleSeekEvent, TEMInstrumentEventObject)
public:
    TTNSingleSampleSeekEvent(BaseRuntime::IIntfPersistent* aSource, std::string aText, std::int32_t aValue1,
                             std::int32_t aValue2)
        : TEMInstrumentEventObject(aSource), Text(std::move(aText)), Value1(aValue1), Value2(aValue2) {}
    std::string Text;
    std::int32_t Value1;
    std::int32_t Value2;
};

// Publishes the outcome of a photometer setting. The whole record is copied, including Valid,
// which a listener must test before it shows the values.
class TTNSetGainsEvent : public TEMInstrumentEventObject {
    TN_CLASS(TTNSetGainsEvent, TEMInstrumentEventObject)
public:
    TTNSetGainsEvent(BaseRuntime::IIntfPersistent* aSource, const TPhotometerSetting& aSetting)
        : TEMInstrumentEventObject(aSource), Setting(aSetting) {}
    TPhotometerSetting Setting;
};

// Reports one EEPROM byte with a text and a number. Byte is unsigned, so 0xFF arrives as 255 and
// not as -1.
class TTNEEPROMByteEvent : public TEMInstrumentEventObject {
    TN_CLASS(TTNEEPROMByteEvent, TEMInstrumentEventObject)
public:
    TTNEEPROMByteEvent(BaseRuntime::IIntfPersistent* aSource, std::string aText, std::int32_t aValue,
                       std::uint8_t aByte)
        : TEMInstrumentEventObject(aSource), Text(std::move(aText)), Value(aValue), Byte(aByte) {}
    std::string Text;
    std::int32_t Value;
    std::uint8_t Byte;
};

// The display names of the processors in a family communication log.
class TTNCommLogData : public DeviceModel::intZDInstrument::TEMCommLogData {
    TN_CLASS(TTNCommLogData, DeviceModel::intZDInstrument::TEMCommLogData)
public:
    // Indexed by TProcType, so entry 1 is the name for ptSTEP. The items store the number and
    // share these names through their log; the entries are empty until somebody fills them, and
    // the array must grow with the enumeration.
    std::array<std::string, 4> ProcNames;
};

// One logged serial exchange in the compact communication log.
class TTNCommItem2 : public DeviceModel::intZDInstrument::TCommItem2 {
    TN_EMBEDDED_CLASS(TTNCommItem2, DeviceModel::intZDInstrument::TCommItem2)
public:
    TTNCommItem2() = default;
    // Declaring a move constructor removes the implicit copy constructor, so copies are made with
    // Assign. Being noexcept, it lets a growing std::vector move items and their data in place of
    // copying.
    TTNCommItem2(TTNCommItem2&&) noexcept = default;

    void Assign(BaseRuntime::TEmbeddedObject* source) override;
    // A data length beyond the stream's remaining bytes raises Rtl::EReadError before anything is allocated.
    void LoadFromStream(DeviceModel::intZDInstrument::TEMCommLogData* logData, Rtl::TStream* stream) override;
    // The format carries no version or field names of its own here, so a field added to one side
    // must be added to the other at the same place.
    void SaveToStream(DeviceModel::intZDInstrument::TEMCommLogData* logData, Rtl::TStream* stream) override;
    // Rtl::EIntfCastError when the old item is no family item.
    void UpgradeFromVersion1(DeviceModel::intZDInstrument::TEMCommLogData* logData,
                             DeviceModel::intZDInstrument::IEMCommItem* oldItem) override;

    // Fills an item in place, replacing any earlier values; a null data pointer gives an empty
    // list.
    void Init(TTNCommLogData* logData, double time, DeviceModel::intZDInstrument::TCommSender sender,
              TProcType procType, std::uint8_t command, const TIOCommandData& data);
    std::string DataAsLogString() const;
    // Needs the item to belong to a TTNCommLogData and returns an empty text otherwise.
    std::string GetProcessor() const;

    std::uint8_t Command = 0;
    std::vector<std::uint8_t> Data;
    // The PIC is the starting value and also what loading falls back to for an unknown number, so
    // ptPIC in an old log need not mean that the PIC was recorded.
    TProcType ProcType = ptPIC;
};

// What an experiment knows of the SAM file its sample list came from.
class TSAMFileInfo : public Rtl::TObject {
    TN_CLASS(TSAMFileInfo, Rtl::TObject)
public:
    // Copies the batch and carousel ids; Exists keeps its value.
    void Assign(const TSAMFileInfo* aSource);
    // Resets Exists too, which Assign leaves alone. Clear followed by Assign therefore ends with
    // both ids copied and Exists false, and the caller has to set the flag itself.
    void Clear();
    // Keyed: "CarouselId" and "Exists"; a missing key keeps the current value. The batch id is not streamed.
    void LoadFromStream(BaseRuntime::IQblStreamReader* aReader);
    // Writes the same two keys that LoadFromStream reads; renaming one on a single side would make
    // the stored value look missing.
    void SaveToStream(BaseRuntime::IQblStreamWriter* aWriter);

    std::string CarouselId;
    bool Exists = false;
    // Lives in memory alone: an object loaded into a fresh instance has it empty, and loading into
    // a used one leaves the earlier id in place unless Clear is called first.
    std::string QVTBBatchId;
};

} // namespace TNModel
