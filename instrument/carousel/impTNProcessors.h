/*
 * Models the step and temperature processors that share one line, and the PIC that decides which
 * of them is connected. The PIC object holds both processors and the active one, and they hold it
 * in turn, while the instrument stands above them as a plain pointer. Traffic goes through the
 * Dallas base, framed by Ask and Tell or as bare bytes by RawWrite, and the derived processors add
 * their commands and reply decoders to it. A series value handed up through the constructors
 * selects the behaviour, so the classes per series are nearly empty. GetStep and GetTemp yield
 * nothing until CreateDallasProcessors has run.
 */
#pragma once
// The processor models of the carousel instrument: the number coding of the line, the microcontroller base, the
// Dallas processor base (ROM loader, firmware check and reload, power-up, reset, line switch, prompt, clock), the
// step and temperature processors of every series and the PIC that switches the line between them.

#include "instrument/carousel/impTNFirmware.h"
#include "instrument/carousel/intTNExpModel.h"
#include "foundation/base/threads/QblStopwatch.h"
#include "instrument/intZDInstrument.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>


namespace TNModel {

// ---- Number coding of the line

// Two base-210 digits (each offset by 32). Rtl::ERangeError or an assertion failure outside 0..44099.
void EncodeBase210(std::int32_t aValue, std::uint8_t& aHi, std::uint8_t& aLo);
// Takes the digits in the order in which EncodeBase210 hands them out, high digit first. For
// example 1000 = 4 * 210 + 160 travels as the bytes 36 and 192. The largest digit is 209, so a
// digit byte lies between 32 and 241, and 44099 = 209 * 210 + 209 is the largest number two digits
// can carry.
std::int32_t DecodeBase210(std::uint8_t aHi, std::uint8_t aLo);
std::int32_t DecodeBase210L(std::uint8_t aA, std::uint8_t aB, std::uint8_t aC);
// The unsigned number packed in four bytes from aIndex, most significant first.
std::uint32_t BytesToCardinal(const std::vector<std::uint8_t>& aData, std::int32_t aIndex);
// The clock command's 8 characters for the seconds since 1904 of aNow (local time; default: now), most
// significant byte first. EDallasProcessor 9012 from 2^32 seconds on.
void DateTimeToProcessorData(std::vector<std::uint8_t>& aData);
// Passing the time in makes the result repeatable, where the other overload depends on the moment
// of the call. The limit of 2^32 seconds after 1904-01-01 falls on 2040-02-06 at 06:28:16. The
// byte order here is the reverse of the clock reply, so the output cannot be fed to
// ProcessorDataToDateTime as it stands.
void DateTimeToProcessorData(std::vector<std::uint8_t>& aData, double aNow);
// The clock reply: byte pairs, the least significant first. A fifth pair, a pair above 255, or fewer than four
// pairs are range errors.
double ProcessorDataToDateTime(const std::vector<std::uint8_t>& aData);

// ---- Firmware status event (with the image's version and checksum)

class TTNFirmwareStatusEvent : public DeviceModel::intZDInstrument::TEMFirmwareStatusEventObject {
    TN_CLASS(TTNFirmwareStatusEvent, DeviceModel::intZDInstrument::TEMFirmwareStatusEventObject)
public:
    // The strings come by value and are moved on, name and message into the base, version and
    // checksum into the fields. The event thus owns its texts and does not depend on the image
    // they were taken from.
    TTNFirmwareStatusEvent(DeviceModel::intXRL::TFirmwareLoadStage aStage, std::int32_t aStep, std::int32_t aCount,
                           std::string aName, std::string aMessage, std::string aVersion, std::string aCRC,
                           bool aFromFile)
        : TEMFirmwareStatusEventObject("AUT_FIRMWARE", aStage, aStep, aCount, "Thermion Firmware Loader",
                                       std::move(aName), std::move(aMessage)),
          Version(std::move(aVersion)), CRC(std::move(aCRC)), FromFile(aFromFile) {}
    std::string Version;
    std::string CRC;
    bool FromFile;
};

// The order carries meaning: Is13Family compares with >=, so ser13, serPT2 and ser130S count as
// one family and ser11 and ser12 do not. A new series has to be placed on the right side of ser13,
// and reordering the values changes which branch existing series take.
enum TTNSeries : std::uint8_t { ser11, ser12, ser13, serPT2, ser130S };

// ---- Microcontroller base

class TTNMicroController : public Rtl::TInterfacedObject, public virtual ITNMicroController {
    TN_CLASS(TTNMicroController, Rtl::TInterfacedObject, ITNMicroController)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // The instrument is not counted: it owns its processors.
    explicit TTNMicroController(ITNInstrument* aInstrument) : FInstrument(aInstrument) {}
    // Wraps the plain pointer in a counted reference for the caller. After FinalizeController the
    // result is null, so code that may run during shutdown has to test it.
    Rtl::Intf<ITNInstrument> GetInstrument() { return FInstrument; }
    Rtl::Intf<ITNCommandEnvironment> GetCmdEnv();
    Rtl::Intf<BaseRuntime::IQblDispatcherThread> GetDispatcher();
    // Whole seconds from 1904-01-01 to now (local time); a range error beyond 32 bits.
    static std::uint32_t SecondsSince1904();
    TTNSeries Series() const { return FSeries; }

protected:
    // Cuts the link to the instrument. As the pointer is not counted, nothing else would notice
    // that the instrument has gone, and a processor still held by somebody would keep a dangling
    // address.
    void FinalizeController() { FInstrument = nullptr; }
    ITNInstrument* FInstrument;
    // The constructors of this class and of the Dallas base take no series, so a derived
    // constructor has to assign it. Code that runs before that assignment sees ser12, whatever the
    // real series is.
    TTNSeries FSeries = ser12;
};

// ---- Dallas processor base

class TTNBaseDallasProcessor : public TTNMicroController, public virtual ITNBaseDallasProcessor {
    TN_CLASS(TTNBaseDallasProcessor, TTNMicroController, ITNBaseDallasProcessor)
    TN_FORWARD_IINTERFACE(TTNMicroController)
public:
    // Takes the PIC as a plain pointer but keeps it in a counted reference, so the processor holds
    // its PIC alive from here on. Series and processor type are not known yet at this point; the
    // derived constructor supplies them.
    TTNBaseDallasProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic);

    // ITNBaseDallasProcessor
    void DecodeSerialNumberProtocol(ITNReturnProtocol* aReply, std::uint32_t& aFirst, std::uint32_t& aSecond) override;
    void Finalize() override;
    void ForceReset() override;
    std::uint8_t GetAddress() override;
    // This getter and those for the firmware and loader versions return stored text without
    // talking to the processor. They give an empty string until an exchange has filled the field,
    // and afterwards the state of that exchange, not of the present moment.
    std::string GetCRC() override { return FCRC; }
    bool GetEnabled() override;
    std::string GetFirmwareVersion() override { return FFirmwareVersion; }
    std::string GetLoaderVersion() override { return FLoaderVersion; }
    Rtl::Intf<ITNPicProcessor> GetPic() override { return FPic; }
    bool GetPoweredUp() override { return FPoweredUp; }
    TProcType GetProcType() override { return FProcType; }
    double GetTimestamp() override;
    bool HasHeartbeat() override;
    void Heartbeat() override;
    void PowerUp() override;
    std::int32_t ReadEEPROMByte(std::int32_t aAddress) override;
    // Page and offset are separate here, while the one-argument overload takes a single address.
    // Leaving out the second argument still compiles and then reads the page number as an address.
    std::int32_t ReadEEPROMByte(std::int32_t aPage, std::int32_t aOffset) override;
    std::int32_t ReadError() override;
    bool RequestPrompt(std::string& aFailure) override;
    void Reset() override;
    void SendPICActivateCmd() override;
    void Startup(bool aValidate) override;

    std::string GetName() const;
    void CheckPoweredUp(const std::string& aCommandName);
    void PowerUpTN11(std::uint8_t aCmd, std::int32_t aRepeatCount);
    void ValidateDallasLoader();
    bool CRCCheck();
    void ReloadFirmware();
    void WriteMCON();
    bool ReadMCON();
    // Fetches and checks the image (EFirmwareLoad 9199 for a damaged one), then loads it.
    void LoadFirmware();
    void SetDateTime();
    std::string WildCardWrite(const std::string& aText, const std::string& aExpected);
    // Virtual dispatch does not reach a derived class while the base constructor is running. A
    // call from the constructor of this class would therefore run this version and not the step or
    // temperature override, so the values have to be defined from the derived constructor or
    // later.
    virtual void DefineProcValues();

    // A plain pointer that is null until the firmware has been assigned. Handing it out does not
    // prolong the life of the object, so callers should use it at once and not store it.
    TTNFirmware* Firmware() const { return FFirmware; }
    // Like the getters after it that return a const reference, this one exposes the field itself.
    // The reference sees later changes of the loader values and ends with the processor, so take a
    // copy where the text has to last longer.
    const std::string& GetRequestCRCStr() const { return FRequestCRCStr; }
    const std::string& GetCRCReplyPattern() const { return FCRCReplyPattern; }
    const std::string& GetWriteMCONStr() const { return FWriteMCONStr; }
    const std::string& GetWriteMCONStrEcho() const { return FWriteMCONStrEcho; }
    const std::string& GetReadMCONStrEcho() const { return FReadMCONStrEcho; }
    bool GetDateTimeAwaitsReply() const { return FDateTimeAwaitsReply; }

protected:
    virtual void DoPowerUp() {}
    // The hook behind SendPICActivateCmd. The base does nothing, and both the step and the
    // temperature processor override it with their own part; a further processor type that forgets
    // to do so would silently send nothing from here.
    virtual void DoSendPICActivateCmd() {}
    // The series' loader strings and firmware keys.
    void DefineLoaderValues(const std::string& aInstrumentKey, const std::string& aRange, const std::string& aEchoRange,
                            const std::string& aMCON, const std::string& aReadMCON);
    // One framed exchange with this processor.
    Rtl::Intf<ITNReturnProtocol> Ask(std::uint8_t aCommand, const TByteList& aData, bool aAddOffset,
                                     std::uint8_t aReply, std::int32_t aTimeout, bool aRelayErrors = true);
    // In contrast to Ask there is neither a reply code nor a timeout, so the caller does not learn
    // from this call whether the processor understood the command. Use Ask where the next step
    // depends on the answer.
    void Tell(std::uint8_t aCommand, const TByteList& aData, bool aAddOffset);
    void RawWrite(const TByteList& aBytes);
    // Hands back the complete image by value, which keeps checking and loading apart: LoadImage
    // takes finished bytes, so a damaged image can be refused before the first of them is written.
    TFirmwareBytes CheckedImage();
    void LoadImage(const TFirmwareBytes& aImage);
    // The returned text alone need not tell whether the target arrived. A caller that has to know
    // passes aFound; with the default null pointer that answer is not delivered.
    std::string WaitForText(const std::string& aWrite, const std::string& aTarget, std::int32_t aTimeout,
                            bool* aFound = nullptr);

    // The PIC counts its processors through FStep, FTemp and FActiveProc, and they count the PIC
    // through this field. Such a ring does not dissolve by counting alone, so shutdown has to drop
    // references explicitly and cannot wait for the destructors.
    Rtl::Intf<ITNPicProcessor> FPic;
    // Starts as ptSTEP for both kinds of processor, so a temperature processor has to set its own
    // type before anybody asks for it.
    TProcType FProcType = ptSTEP;
    // Atomic, so GetPoweredUp can be called from other threads without a lock. It tells nothing
    // about the remaining fields, which are plain and have no such protection.
    std::atomic<bool> FPoweredUp{false};
    TTNFirmware* FFirmware = nullptr;
    std::string FCRC;
    std::string FFirmwareVersion;
    std::string FLoaderVersion;
    std::uint8_t FPowerUpCmd = 0;
    std::uint8_t FPowerUpReplyCmd = 0x2F;
    std::uint8_t FResetCmd = 0;
    std::string FRequestCRCStr;
    std::string FCRCReplyPattern;
    std::string FWriteMCONStr;
    std::string FWriteMCONStrEcho;
    std::string FReadMCONStrEcho;
    bool FDateTimeAwaitsReply = false;
    std::int32_t FRepeat = 1; // 1.1 writes its single bytes five times
};

// ---- Step processor

class TTNStepProcessor : public TTNBaseDallasProcessor, public virtual ITNStepProcessor {
    TN_CLASS(TTNStepProcessor, TTNBaseDallasProcessor, ITNStepProcessor)
    TN_FORWARD_IINTERFACE(TTNBaseDallasProcessor)
public:
    TTNStepProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic, TTNSeries aSeries);

    void ActivateHome(std::int32_t aPosition) override;
    // An ordinary ControlTemp call with code 11, so the conditions and errors of ControlTemp hold
    // here as well.
    void Add10MoreCycles() override { ControlTemp(11); }
    std::int32_t CalcSampleNumber(std::int32_t aPosition) override;
    void ControlTemp(std::int32_t aCode) override;
    void DecodeAllWaveLengthSearchResult(ITNReturnProtocol* aProtocol, std::int32_t& aSamplePos,
                                         std::vector<bool>& aFound) override;
    void DecodeCalibrationReading(ITNReturnProtocol* aProtocol, double& aTemp, std::int32_t& aTimeInterval,
                                  std::vector<double>& aFluors) override;
    // Delivers the calibrated gains first and the standard gains second. DecodeSampleMeasurement
    // expects the two arrays in the opposite order.
    void DecodeCalibrationValues(ITNReturnProtocol* aProtocol, TTNGainArray& aCalibratedGains,
                                 TTNGainArray& aStandardGains) override;
    void DecodeNextSegmentProtocol(ITNReturnProtocol* aProtocol, std::int32_t& aSegmentNo,
                                   std::int32_t& aCycleNo) override;
    void DecodeOverheatPacket(ITNReturnProtocol* aProtocol, bool& aOverheated) override;
    // Standard gains come before calibrated gains here, the reverse of DecodeCalibrationValues.
    // Both have the type TTNGainArray, so swapped arguments compile without a warning and would
    // only show up as wrong gains.
    void DecodeSampleMeasurement(ITNReturnProtocol* aProtocol, std::int32_t& aSampleNo, double& aTemp,
                                 std::int32_t& aTimeInterval, std::vector<double>& aFluors, std::vector<double>& aGains,
                                 const TTNGainArray& aStandardGains, const TTNGainArray& aCalibratedGains) override;
    void DecodeSampleSearchResult(ITNReturnProtocol* aProtocol, std::int32_t& aSamplePos, bool& aFound) override;
    void DecodeTemperatureProtocol(ITNReturnProtocol* aProtocol, std::int32_t& aTimeInterval, double& aTemp) override;
    void EndProgram() override;
    bool GetDoneLEDHeating() override;
    std::string GetDrawingNumberOfOptic() override;
    double GetElapsedLEDHeatTime() override;
    bool GetLEDHeated() override;
    std::int32_t GetLEDMeasure() override { return FLEDMeasure; }
    std::int32_t GetLEDWarmup() override { return FLEDWarmup; }
    bool GetNeedsCalibrationValues() override { return FNeedsCalibrationValues; }
    std::string GetPhotometerFinalCheckDate() override;
    std::string GetPhotometerFirmware() override;
    std::string GetPhotometerOpticSerialNumber() override;
    std::string GetPhotometerSerialNumber() override;
    std::string GetPhotometerServiceDate() override;
    double GetTimeToHeatLED() override { return FTimeToHeatLED; }
    void InitMoveConstantly() override;
    void QueryStatistics(std::int32_t& aRunCount, std::uint32_t& aMeasurementCount) override;
    void SetCalibrationMode(bool aOn) override;
    // A call has no effect: nothing is sent and no field changes. None of the derived step
    // processors below overrides it, so this holds for all series.
    void SetDefaultPhotometerValues() override {}
    void SetPhotometerSignalStrengths(const std::string& aLED, const std::string& aGain4, const std::string& aGain5,
                                      const std::string& aGain6) override;
    // The warm-up value comes first. The overload with one argument takes the measuring value, so
    // dropping the second argument of this call does not leave the warm-up value but turns it into
    // the measuring one.
    void SetLED(std::int32_t aWarmup, std::int32_t aMeasure) override;
    void SetLED(std::int32_t aMeasure) override;
    void SetMoveCarousel(std::int32_t aA, std::int32_t aB) override;
    std::string SetPhotometerGain(std::int32_t aChannel, const std::string& aValue) override;
    std::string SetPhotometerLED(const std::string& aValue) override;
    TPhotometerSetting SetPhotometerParameters(const std::vector<std::int32_t>& aValues,
                                               TPhotoMeterParamType aParamType) override;
    void SetTransparentMode(bool aOn) override;
    void StartRun() override;
    void TurnOffLED() override;
    // The run and cycling LEDs (1.3 0S only, through its own interface).
    void SetCyclingLEDPrim(bool aOn);
    void SetRunLEDPrim(bool aOn);
    // The start of a run of PT2 and 1.3 0S: the wait, then the start command.
    void StartRunAfterWait();

    void SetBlueLED(std::int32_t aValue);
    void SetLEDPrim();
    // Entering and leaving are two separate calls with no guard object between them. Code that
    // enters service mode has to call ExitServiceMode on its error paths too.
    std::string EnterServiceMode();
    std::string ExitServiceMode();
    std::string ReadPhotometerLED();
    std::string ReadPhotometerGain(std::int32_t aChannel);
    void CheckPhotometerLED(const std::string& aExpected);
    void CheckPhotometerGain(std::int32_t aChannel, const std::string& aExpected);
    // With the enum values 0 to 4 this is true for 2, 3 and 4, that is ser13, serPT2 and ser130S.
    bool Is13Family() const { return FSeries >= ser13; }
    std::int32_t MeasurementHeaderLength() const { return FMeasurementHeaderLength; }
    // This setter and the two after it change only the stored value. Nothing goes to the
    // processor, so the light source itself stays as it was until a command is sent.
    void SetLEDMeasureValue(std::int32_t aValue) { FLEDMeasure = aValue; }
    void SetUseLEDWarmup(bool aValue) { FUseLEDWarmup = aValue; }
    void SetTimeToHeatLED(double aValue) { FTimeToHeatLED = aValue; }
    void DefineProcValues() override;

protected:
    void DoSendPICActivateCmd() override;
    std::string Photometer(std::int32_t aCode, const std::vector<std::string>& aArgs, bool aCheckReply);

    // Empty until a stopwatch is created, so code that reads the elapsed time must first know that
    // heating has begun.
    Rtl::Intf<BaseRuntime::IStopwatch2> FLEDWatch;
    bool FWaitForLEDReply = false;
    std::int32_t FLEDMeasure = 0;
    std::int32_t FLEDWarmup = 0;
    bool FUseLEDWarmup = false;
    // True from the start, so a new processor reports that it still lacks its calibration values
    // until this flag is cleared.
    bool FNeedsCalibrationValues = true;
    double FTimeToHeatLED = 15.0;
    std::int32_t FMeasurementHeaderLength = 0;
};

// The series classes of the step processor add no state; this one only fixes the series.
// Differences in behaviour are found in TTNStepProcessor, where FSeries is evaluated, and not in
// overrides here.
class TTN11StepProcessor : public TTNStepProcessor {
    TN_CLASS(TTN11StepProcessor, TTNStepProcessor)
public:
    TTN11StepProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic) : TTNStepProcessor(aInstrument, aPic, ser11) {}
};
class TTN12StepProcessor : public TTNStepProcessor {
    TN_CLASS(TTN12StepProcessor, TTNStepProcessor)
public:
    TTN12StepProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic) : TTNStepProcessor(aInstrument, aPic, ser12) {}
};
// The series is a parameter so that derived classes can pass theirs through. Created directly, the
// object is a ser13.
class TTN13StepProcessor : public TTNStepProcessor {
    TN_CLASS(TTN13StepProcessor, TTNStepProcessor)
public:
    TTN13StepProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic, TTNSeries aSeries = ser13)
        : TTNStepProcessor(aInstrument, aPic, aSeries) {}
};
class TTNPT2StepProcessor : public TTN13StepProcessor {
    TN_CLASS(TTNPT2StepProcessor, TTN13StepProcessor)
public:
    TTNPT2StepProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic, TTNSeries aSeries = serPT2)
        : TTN13StepProcessor(aInstrument, aPic, aSeries) {}
};
// The series travels up through TTNPT2StepProcessor and TTN13StepProcessor to TTNStepProcessor, so
// every test made there already sees ser130S. The class itself only opens base methods through a
// further interface; the LED calls exist on the temperature processor for all series, but on the
// step side only here.
class TTN130SStepProcessor : public TTNPT2StepProcessor, public virtual ITN130SStepProcessor {
    TN_CLASS(TTN130SStepProcessor, TTNPT2StepProcessor, ITN130SStepProcessor)
    TN_FORWARD_IINTERFACE(TTNPT2StepProcessor)
public:
    TTN130SStepProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic)
        : TTNPT2StepProcessor(aInstrument, aPic, ser130S) {}
    void SetCyclingLED(bool aOn) override { SetCyclingLEDPrim(aOn); }
    void SetRunLED(bool aOn) override { SetRunLEDPrim(aOn); }
    void StartRun130S() override { StartRunAfterWait(); }
};

// ---- Temperature processor

class TTNTempProcessor : public TTNBaseDallasProcessor, public virtual ITNTempProcessor {
    TN_CLASS(TTNTempProcessor, TTNBaseDallasProcessor, ITNTempProcessor)
    TN_FORWARD_IINTERFACE(TTNBaseDallasProcessor)
public:
    TTNTempProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic, TTNSeries aSeries);

    // EDallasProcessor 9200 for a divisor of 0, before any output changes.
    void DecodeMeasurementParams(ITNReturnProtocol* aProtocol, double& aOffset, double& aGain, double& aDivisor) override;
    void DecodeLidStatusPacket(ITNReturnProtocol* aProtocol, bool& aOpen) override;
    void DecodeLidLockPacket(ITNReturnProtocol* aProtocol, bool& aLocked) override;
    double DecodeTempMeasurement(ITNReturnProtocol* aProtocol) override;
    bool GetLidIsLocked() override { return FLidIsLocked; }
    bool GetLidIsOpen() override { return FLidIsOpen; }
    void InitCapillarySize() override;
    void InitTemperatureParams() override;
    void LoadRunData(ITNSendProtocol* aProtocol) override;
    void LockLid() override;
    // Records what was observed and sends nothing: the lid is moved by LockLid and UnlockLid, and
    // this only changes what GetLidIsLocked returns. NotifyLidIsOpen works the same way for the
    // open state.
    void NotifyLidIsLocked(bool aValue) override { FLidIsLocked = aValue; }
    void NotifyLidIsOpen(bool aValue) override { FLidIsOpen = aValue; }
    void ReadSerialNumbers(std::uint32_t& aMeter, std::uint32_t& aPhotometer) override;
    void ReadMeasurementParams() override;
    void SetCapillarySize(TTNCapillarySize aSize) override;
    void SetCyclingLED(bool aOn) override;
    void SetRunLED(bool aOn) override;
    void SetTemperatureParams(TTNCapillarySize aSize) override;
    void StartConstantTempReadings(double aTemperature) override;
    void SwitchRunMode(bool aOn) override;
    void UnlockLid() override;
    void UpdateLidLockStatus() override;
    void UpdateLidOpenStatus() override;
    // Only the temperature processor replaces the startup of the Dallas base; the step processor
    // inherits it unchanged. A change in the base version therefore has to be checked against this
    // override too.
    void Startup(bool aValidate) override;
    void DefineProcValues() override;

    bool FanHasStopped();
    void ReadFanCounts(std::int32_t& aCount1, std::int32_t& aCount2, std::int32_t& aCount3, std::int32_t& aCount4);
    void WaitForFanToStop();
    // The data of the temperature-parameter command for the capillary size, from "TNS4.ini".
    TByteList TemperatureParamData(TTNCapillarySize aSize);

    double MeasurementGain() const { return FMeasurementGain; }
    double MeasurementDivisor() const { return FMeasurementDivisor; }
    double MeasurementOffset() const { return FMeasurementOffset; }
    std::int32_t FanCountLimit() const { return FFanCountLimit; }
    std::int32_t FanCountIndex() const { return FFanCountIndex; }

protected:
    void DoSendPICActivateCmd() override;

    std::int32_t FFanCountIndex = 0;
    double FMeasurementGain = 1.0;
    // Zero is the value DecodeMeasurementParams refuses, so finding it here means that no decoded
    // divisor has been stored yet. Nothing may divide by this field before the parameters have
    // been read.
    double FMeasurementDivisor = 0.0;
    double FMeasurementOffset = 1.0;
    // Written by the packet monitor and by activities on their threads.
    std::atomic<bool> FLidIsLocked{false};
    // Each flag is atomic by itself, but the two are not updated together. A reader that asks for
    // both may combine an old lock state with a new open state.
    std::atomic<bool> FLidIsOpen{false};
    std::int32_t FFanStoppedLimit = 100;
    std::int32_t FFanCountLimit = 500;
};

class TTN11TempProcessor : public TTNTempProcessor {
    TN_CLASS(TTN11TempProcessor, TTNTempProcessor)
public:
    TTN11TempProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic) : TTNTempProcessor(aInstrument, aPic, ser11) {}
};
class TTN12TempProcessor : public TTNTempProcessor {
    TN_CLASS(TTN12TempProcessor, TTNTempProcessor)
public:
    TTN12TempProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic) : TTNTempProcessor(aInstrument, aPic, ser12) {}
};
class TTN13TempProcessor : public TTNTempProcessor {
    TN_CLASS(TTN13TempProcessor, TTNTempProcessor)
public:
    TTN13TempProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic, TTNSeries aSeries = ser13)
        : TTNTempProcessor(aInstrument, aPic, aSeries) {}
};
class TTNPT2TempProcessor : public TTN13TempProcessor {
    TN_CLASS(TTNPT2TempProcessor, TTN13TempProcessor)
public:
    TTNPT2TempProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic) : TTN13TempProcessor(aInstrument, aPic, serPT2) {}
};
// Derives from the 1.3 class directly and not from the PT2 class, unlike its step counterpart. A
// cast to TTNPT2TempProcessor therefore fails for this series, whereas the cast to
// TTNPT2StepProcessor succeeds on the step side.
class TTN130STempProcessor : public TTN13TempProcessor {
    TN_CLASS(TTN130STempProcessor, TTN13TempProcessor)
public:
    TTN130STempProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic) : TTN13TempProcessor(aInstrument, aPic, ser130S) {}
};

// ---- PIC processor

class TTNPicProcessor : public TTNMicroController, public virtual ITNPicProcessor {
    TN_CLASS(TTNPicProcessor, TTNMicroController, ITNPicProcessor)
    TN_FORWARD_IINTERFACE(TTNMicroController)
public:
    TTNPicProcessor(ITNInstrument* aInstrument, TTNSeries aSeries);

    TProcType GetActiveProc() override;
    void SetActiveProc(TProcType value) override;
    void EnableStep(std::int32_t aDelay) override;
    void EnableTemp(std::int32_t aDelay) override;
    Rtl::Intf<ITNBaseDallasProcessor> GetActiveProcessor() override;
    // Selects by object, where the other overload selects by type. A nullptr argument binds to
    // this one.
    void SetActiveProc(ITNBaseDallasProcessor* aProc) override;
    bool GetEnabled() override { return FEnabled; }
    // Null until CreateDallasProcessors has run; the same goes for GetTemp. A PIC from
    // CreatePicProcessor already has both, one built through a constructor does not.
    Rtl::Intf<ITNStepProcessor> GetStep() override { return FStep; }
    Rtl::Intf<ITNTempProcessor> GetTemp() override { return FTemp; }
    void SetEnabled(bool value) override;
    void Finalize() override;
    // Kept apart from the constructor because the processors receive this PIC and hold a counted
    // reference to it, which calls for a finished object. It has to run before anything uses the
    // step or temperature processor.
    void CreateDallasProcessors() override;
    void LoadRunProtocol(ITNRunProgramList* aPrograms) override;
    void Reset() override;
    void StartUp(bool aLoadFirmware) override;

    void ToggleEnabled(bool aOn);
    void InitDallasProcs();
    std::uint8_t EnableByte() const;

private:
    // Not recursive: a method that holds it must not call another one that takes it, or the thread
    // blocks itself. GetEnabled does without it, since FEnabled is atomic.
    std::mutex FLock;
    Rtl::Intf<ITNBaseDallasProcessor> FActiveProc;
    std::atomic<bool> FEnabled{false};
    Rtl::Intf<ITNStepProcessor> FStep;
    Rtl::Intf<ITNTempProcessor> FTemp;
};

// None of the PIC classes overrides CreateDallasProcessors, so the choice of matching step and
// temperature classes rests on the series passed here. A new series needs its case in that method
// as well as a class of its own.
class TTN11PicProcessor : public TTNPicProcessor {
    TN_CLASS(TTN11PicProcessor, TTNPicProcessor)
public:
    explicit TTN11PicProcessor(ITNInstrument* aInstrument) : TTNPicProcessor(aInstrument, ser11) {}
};
class TTN12PicProcessor : public TTNPicProcessor {
    TN_CLASS(TTN12PicProcessor, TTNPicProcessor)
public:
    explicit TTN12PicProcessor(ITNInstrument* aInstrument) : TTNPicProcessor(aInstrument, ser12) {}
};
class TTN13PicProcessor : public TTNPicProcessor {
    TN_CLASS(TTN13PicProcessor, TTNPicProcessor)
public:
    explicit TTN13PicProcessor(ITNInstrument* aInstrument, TTNSeries aSeries = ser13) : TTNPicProcessor(aInstrument, aSeries) {}
};
class TTNPT2PicProcessor : public TTN13PicProcessor {
    TN_CLASS(TTNPT2PicProcessor, TTN13PicProcessor)
public:
    explicit TTNPT2PicProcessor(ITNInstrument* aInstrument, TTNSeries aSeries = serPT2) : TTN13PicProcessor(aInstrument, aSeries) {}
};
// Hands ser130S up the same chain as the step processor: PT2, then 1.3, then the common PIC class.
class TTN130SPicProcessor : public TTNPT2PicProcessor {
    TN_CLASS(TTN130SPicProcessor, TTNPT2PicProcessor)
public:
    explicit TTN130SPicProcessor(ITNInstrument* aInstrument) : TTNPT2PicProcessor(aInstrument, ser130S) {}
};

// The PIC model of a series ("TN 1.1", "TN 1.2", "TN 1.3", "TN PT2", "TN 1.3 0S"), its processors created.
Rtl::Intf<ITNPicProcessor> CreatePicProcessor(ITNInstrument* aInstrument, TTNSeries aSeries);

} // namespace TNModel
