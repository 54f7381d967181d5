#pragma once
// The carousel instrument's error numbers turned into objects, texts and reactions: the error handlers of the two
// hardware generations with their tables, the logged error and the instrument's error log, the error transaction
// that reacts to the errors logged while a block of instrument work ran, and the protocol exception.

#include "instrument/carousel/intTNExpModel.h"
#include "instrument/impZDInstrument.h"
#include "platform/rtl/TypInfo.h"

#include <array>
#include <exception>
#include <memory>
#include <mutex>

namespace TNModel {

enum TInstrumentError : std::uint8_t {
    ieUnknown, sieNoErr, sieTempMinErr, sieTempMaxErr, sieTempAdcTimeout, sieCabinetFanErr, sieOverheatErr,
    sieMinFanErr, sieMaxFanErr, sieBlueLedErr, sieRotorHomeErr, siePhotoHomeErr, siePhotoLostStepsErr,
    sieRotorLostStepsErr, sieGainErr, sieCarouselSetErr, sieCarouselCalcErr, sieParamVersionErr, sieChecksumErr,
    sieEepromWriteErr, sieEepromReadErr, sieEepromBusyErr, sieEerpomPageErr, sieBitbusErr, sieTransmitOverflow,
    sieReceiveOverflow, sieBufferOverflowErr, sieAddressErr, sieBase210Err, sieDataOrderErr, sieDataNumberErr,
    sieProtocolOrderErr, sieTransmitPhotoErr, sieReceivePhotoErr, siePhotoMeasureErr, sieBinaryChecksumErr,
    sieUartBusyErr, siePhotoRegisterErr, siePhotoWatchDogErr, siePhotoBrownOutErr, siePhotoCommErr, siePhotoNnErr,
    siePhotoAdcErr, siePhotoLedErr, siePhotoChecksumErr, siePhotoServModeErr, siePhotoWriteProtErr,
    siePhotoPowerSupply, siePhotoSelfTestErr, siePhotoNotReadyErr, siePhotoCalcErr, siePhotoXSumFlashErr,
    siePhotoBit14Err, siePhotoBit15Err, sieFloMinErr, sieFlo1MinErr, sieFlo2MinErr, sieFlo3MinErr, sieFlo1MaxErr,
    sieFlo2MaxErr, sieFlo3MaxErr, sieFlo4MaxErr, sieFlo5MaxErr, sieFlo6MaxErr, sieFlo7MaxErr, sieFlo8MaxErr,
    sieFlo9MaxErr, sieFlo10MaxErr, sieFlo11MaxErr, sieFlo12MaxErr, sieTempErr, tieNoErr, tieTempMinErr,
    tieTempMaxErr, tieTempHeatupErr, tieTempCooldownErr, tieTempHeatupTimeout, tieTempCoolTimeout,
    tieOverheatSensorErr, tieTempAdcTimeoutErr, tieTempFanBrakeErr, tieMinFanErr, tieMaxFanErr, tieFanAlarmErr,
    tieLidUnlockErr, tieLidLockErr, tieParamVersionErr, tieChecksumErr, tieEepotValInvalid, tieTmSerialNoErr,
    tieTmXSumErr, tieEepromWriteErr, tieEepromReadErr, tieEerpomBusyErr, tieEepromPageErr, tieBitbusErr,
    tieTransmitOverflow, tieReceiveOverflow, tieBufferOverflow, tieAddressErr, tieBase210Err, tieProtDataOrderErr,
    tieProtOrderErr, tieProtIntrnlOrder, tieStepErr, ieLidOpenedErr, ieLidUnlockedErr, ieCrcErr, ieIncompleteProtErr,
    iePhotometerMsgRegister, iePhotometerGain, iePhotometerLED
};
inline constexpr int TInstrumentErrorCount = 112;
// The enumeration names, by ordinal.
extern const char* const InstrumentErrorNames[TInstrumentErrorCount];

// One row of an error table.
struct TTNErrorInfoRec {
    TInstrumentError Error;
    std::int32_t ErrorNo;
    TProtocolErrorType ErrorType;
    const char* Comment;
};

// The highest error number that can be looked up.
inline constexpr std::int32_t MaxErrorNumber = 1008;

class TTNBaseErrorHandler : public BaseModel::TEMRoot, public ITNErrorHandler {
    TN_CLASS(TTNBaseErrorHandler, BaseModel::TEMRoot, ITNErrorHandler)
    TN_FORWARD_IINTERFACE(BaseModel::TEMRoot)
public:
    void Constructed() override;

    Rtl::Intf<ITNInstrumentError> CreateErrorObject(ITNReturnProtocol* aProtocol, BaseStore::IEMRoot* aParent) override;
    Rtl::Intf<ITNInstrumentError> CreateErrorObject(std::int32_t aNumber, BaseStore::IEMRoot* aParent) override;
    TByteSet GetIgnoredErrors() override { return FIgnoredErrors; }
    std::string LookupErrorComment(std::int32_t aNumber) override;
    TProtocolErrorType LookupErrorType(std::int32_t aNumber) override;
    std::string LookupErrorTypeStr(std::int32_t aNumber) override;

    // Fills the look-ups from a table: ETNCommandBuilder 9158 for an enumeration value listed twice, 9159 for an
    // error number listed twice, a range error for a number outside 0..1008.
    void BuildErrorTable(const TTNErrorInfoRec* aTable, int aCount);
    void SetIgnoredErrors(const TByteSet& value) { FIgnoredErrors = value; }

private:
    const TTNErrorInfoRec* RowOf(std::int32_t aNumber) const;
    TByteSet FIgnoredErrors;
    std::array<const TTNErrorInfoRec*, TInstrumentErrorCount> FRowByError{};
    std::array<TInstrumentError, MaxErrorNumber + 1> FErrorByNumber{};
};

// Series 1.1 and 1.2.
class TTNErrorHandler : public TTNBaseErrorHandler {
    TN_CLASS(TTNErrorHandler, TTNBaseErrorHandler)
public:
    void Constructed() override;
};

// Series 1.3 and its 0-series.
class TTN13ErrorHandler : public TTNBaseErrorHandler {
    TN_CLASS(TTN13ErrorHandler, TTNBaseErrorHandler)
public:
    void Constructed() override;
};

// The two built-in tables and their row counts.
const TTNErrorInfoRec* TN11ErrorTable(int& aCount);
const TTNErrorInfoRec* TN13ErrorTable(int& aCount);

class TTNInstrumentError : public DeviceModel::impZDInstrument::TEMInstrumentError, public ITNInstrumentError {
    TN_CLASS(TTNInstrumentError, DeviceModel::impZDInstrument::TEMInstrumentError, ITNInstrumentError)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMInstrumentError)
public:
    std::string GetRemark() override { return FRemark; }
    void AssignErrorInfo(ITNErrorHandler* aHandler) override;
    TProtocolErrorType GetErrorType() override { return FErrorType; }
    bool GetEvaluated() override { return FEvaluated; }
    void SetEvaluated(bool value) override { FEvaluated = value; }

    Rtl::Intf<BaseRuntime::ItcDateTime> GetDateTime() override { return TEMInstrumentError::GetDateTime(); }
    std::int32_t GetError() override { return TEMInstrumentError::GetError(); }
    std::string GetMsg() override { return TEMInstrumentError::GetMsg(); }
    void SetDateTime(BaseRuntime::ItcDateTime* value) override { TEMInstrumentError::SetDateTime(value); }
    void SetError(std::int32_t value) override { TEMInstrumentError::SetError(value); }
    void SetMsg(const std::string& value) override { TEMInstrumentError::SetMsg(value); }

private:
    std::string FRemark;
    TProtocolErrorType FErrorType = etNone;
    bool FEvaluated = false;
};

class TTNInstrumentErrorLog : public DeviceModel::impZDInstrument::TEMInstrumentErrorLog, public ITNInstrumentErrorLog {
    TN_CLASS(TTNInstrumentErrorLog, DeviceModel::impZDInstrument::TEMInstrumentErrorLog, ITNInstrumentErrorLog)
    TN_FORWARD_IINTERFACE(DeviceModel::impZDInstrument::TEMInstrumentErrorLog)
public:
    // ErrorHandler (the handler that evaluates the entries).
    static const Rtl::TPropertyTable& PublishedProperties();
    // Without an error handler the entry is still kept, with an empty remark and no severity.
    void Log(std::int32_t aError, double aDateTime, const std::string& aMsg) override;
    void ProvideErrorHandlerInfo() override;
    Rtl::Intf<ITNErrorHandler> GetErrorHandler() override;
    void SetErrorHandler(ITNErrorHandler* value) override;

    std::int32_t GetCount() override { return TEMInstrumentErrorLog::GetCount(); }
    Rtl::Intf<DeviceModel::intZDInstrument::IEMInstrumentError> GetItems(std::int32_t index) override {
        return TEMInstrumentErrorLog::GetItems(index);
    }
    Rtl::Intf<BaseStore::IEMList> GetList() override { return TEMInstrumentErrorLog::GetList(); }
    void StartReading() override { TEMInstrumentErrorLog::StartReading(); }
    void StartWriting() override { TEMInstrumentErrorLog::StartWriting(); }
    void StopReading() override { TEMInstrumentErrorLog::StopReading(); }
    void StopWriting() override { TEMInstrumentErrorLog::StopWriting(); }

private:
    std::mutex FHandlerLock;
    Rtl::Intf<ITNErrorHandler> FErrorHandler;
};

// The exception of an instrument error; Error is the error it was made from (may be empty).
class EProtocolError : public EThermion {
public:
    using inherited = EThermion;
    using inherited::inherited;
    EProtocolError(ITNInstrumentError* aError, const std::string& aMessage, BaseRuntime::TNelkoExceptionSeverity aSeverity,
                   const std::string& aUserMessage);
    EProtocolError(ITNInstrumentError* aError, const std::string& aFormat, BaseRuntime::TNelkoFormatArgs aArgs,
                   BaseRuntime::TNelkoExceptionSeverity aSeverity, const std::string& aUserMessage);
    const char* ClassName() const override { return "EProtocolError"; }
    Rtl::Intf<ITNInstrumentError> Error;
};

class TTNErrorTransaction : public Rtl::TInterfacedObject, public ITNErrorTransaction {
    TN_CLASS(TTNErrorTransaction, Rtl::TInterfacedObject, ITNErrorTransaction)
    TN_FORWARD_IINTERFACE(Rtl::TInterfacedObject)
public:
    // EInstrument 9161 without an instrument.
    TTNErrorTransaction(ITNInstrument* aInstrument, TErrTransResponse aFatalResponse, TErrTransResponse aSeriousResponse,
                        TErrTransResponse aWarningResponse, TErrTransHow aHow, bool aStart);
    ~TTNErrorTransaction() override;

    void AddResponseOverride(std::uint8_t aNumber, TErrTransResponse aResponse) override;
    void Commit(bool aRaiseErrors) override;
    bool GetActive() override { return FActive; }
    bool GetGotErrorOnOtherProcessor() override { return FGotErrorOnOtherProcessor; }
    TProcType GetOtherErrorOnProcessor() override { return FOtherErrorOnProcessor; }
    bool GetRetrieveErrorOnOtherProcessor() override { return FRetrieveErrorOnOtherProcessor; }
    void Rollback() override { FActive = false; }
    void SetRetrieveErrorOnOtherProcessor(bool value) override { FRetrieveErrorOnOtherProcessor = value; }
    void Start() override;

    std::int32_t GetStartCount() const { return FStartCount; }
    // The reaction to corrupt frames (the program's own error 1003), which the byte-wide overrides cannot name.
    void SetCorruptFrameResponse(TErrTransResponse aResponse) {
        FCorruptOverride = true;
        FCorruptResponse = aResponse;
    }

private:
    std::int32_t SafeErrorLogCount();
    // Reacts to one error; whether the reaction counts as handled.
    bool React(ITNInstrumentError* aError, bool aRaiseErrors, std::exception_ptr& aPending);
    void RetrieveErrorOnOtherProcessorNow(TProcType aProc);
    Rtl::Intf<ITNInstrument> FInstrument;
    TErrTransResponse FFatalResponse, FSeriousResponse, FWarningResponse;
    TErrTransHow FHow;
    TByteSet FOverrideSet;
    std::array<TErrTransResponse, 256> FOverrides{};
    bool FActive = false;
    std::int32_t FStartCount = -1;
    bool FGotErrorOnOtherProcessor = false;
    TProcType FOtherErrorOnProcessor = ptPIC;
    bool FRetrieveErrorOnOtherProcessor = true;
    bool FCorruptOverride = false;
    TErrTransResponse FCorruptResponse = etrNone;
};

// ---- Unit routines

Rtl::Intf<ITNErrorTransaction> CreateErrorTransaction(ITNInstrument* aInstrument, TErrTransResponse aFatalResponse,
                                                      TErrTransResponse aSeriousResponse,
                                                      TErrTransResponse aWarningResponse, TErrTransHow aHow,
                                                      bool aStart);
// "Received <severity> error <n> 0x<n> (<remark>) from instrument!"; empty for an error without severity.
std::string InstrumentErrorMessage(ITNInstrumentError* aError);
// None for an empty error.
std::unique_ptr<EProtocolError> CreateInstrumentError(ITNInstrumentError* aError);
void RaiseInstrumentError(ITNInstrumentError* aError);
void SilentInstrumentError(ITNInstrumentError* aError);
// EProtocolError 9160 (no error attached) for an error of some severity; nothing otherwise.
void RaiseProtocolError(ITNInstrumentError* aError, std::uint8_t aCmd, TProcType aProc, const std::string& aData,
                        ITNExpModelExtension* aExtension);

} // namespace TNModel
