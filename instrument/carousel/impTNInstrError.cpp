/*
 * Turns the error numbers an instrument returns into error objects with text and severity, logs
 * them, and decides whether each is ignored, reported silently or thrown. One static table per
 * instrument series feeds its handler, which builds two lookup arrays from it and fills in the
 * error objects. The log keeps those objects under its read/write lock. A transaction remembers
 * the log's length at Start and, at Commit, reacts to the entries added since, marking them
 * evaluated. Start must therefore come before the work whose errors are to be judged, and Commit
 * after it.
 */
#include "instrument/carousel/impTNInstrError.h"

#include "foundation/framework/system/uNelkoSystem.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "platform/core/Format.h"

namespace TNModel {

using Rtl::Intf;

// Indexed directly by the error enumeration, so the order here must match the enumerators one for
// one. The declared size rejects surplus names, but a name left out would shift the later ones and
// leave a null pointer at the end. BuildErrorTable uses these names in its messages.
const char* const InstrumentErrorNames[TInstrumentErrorCount] = {
    "ieUnknown", "sieNoErr", "sieTempMinErr", "sieTempMaxErr", "sieTempAdcTimeout", "sieCabinetFanErr",
    "sieOverheatErr", "sieMinFanErr", "sieMaxFanErr", "sieBlueLedErr", "sieRotorHomeErr", "siePhotoHomeErr",
    "siePhotoLostStepsErr", "sieRotorLostStepsErr", "sieGainErr", "sieCarouselSetErr", "sieCarouselCalcErr",
    "sieParamVersionErr", "sieChecksumErr", "sieEepromWriteErr", "sieEepromReadErr", "sieEepromBusyErr",
    "sieEerpomPageErr", "sieBitbusErr", "sieTransmitOverflow", "sieReceiveOverflow", "sieBufferOverflowErr",
    "sieAddressErr", "sieBase210Err", "sieDataOrderErr", "sieDataNumberErr", "sieProtocolOrderErr",
    "sieTransmitPhotoErr", "sieReceivePhotoErr", "siePhotoMeasureErr", "sieBinaryChecksumErr", "sieUartBusyErr",
    "siePhotoRegisterErr", "siePhotoWatchDogErr", "siePhotoBrownOutErr", "siePhotoCommErr", "siePhotoNnErr",
    "siePhotoAdcErr", "siePhotoLedErr", "siePhotoChecksumErr", "siePhotoServModeErr", "siePhotoWriteProtErr",
    "siePhotoPowerSupply", "siePhotoSelfTestErr", "siePhotoNotReadyErr", "siePhotoCalcErr", "siePhotoXSumFlashErr",
    "siePhotoBit14Err", "siePhotoBit15Err", "sieFloMinErr", "sieFlo1MinErr", "sieFlo2MinErr", "sieFlo3MinErr",
    "sieFlo1MaxErr", "sieFlo2MaxErr", "sieFlo3MaxErr", "sieFlo4MaxErr", "sieFlo5MaxErr", "sieFlo6MaxErr",
    "sieFlo7MaxErr", "sieFlo8MaxErr", "sieFlo9MaxErr", "sieFlo10MaxErr", "sieFlo11MaxErr", "sieFlo12MaxErr",
    "sieTempErr", "tieNoErr", "tieTempMinErr", "tieTempMaxErr", "tieTempHeatupErr", "tieTempCooldownErr",
    "tieTempHeatupTimeout", "tieTempCoolTimeout", "tieOverheatSensorErr", "tieTempAdcTimeoutErr",
    "tieTempFanBrakeErr", "tieMinFanErr", "tieMaxFanErr", "tieFanAlarmErr", "tieLidUnlockErr", "tieLidLockErr",
    "tieParamVersionErr", "tieChecksumErr", "tieEepotValInvalid", "tieTmSerialNoErr", "tieTmXSumErr",
    "tieEepromWriteErr", "tieEepromReadErr", "tieEerpomBusyErr", "tieEepromPageErr", "tieBitbusErr",
    "tieTransmitOverflow", "tieReceiveOverflow", "tieBufferOverflow", "tieAddressErr", "tieBase210Err",
    "tieProtDataOrderErr", "tieProtOrderErr", "tieProtIntrnlOrder", "tieStepErr", "ieLidOpenedErr",
    "ieLidUnlockedErr", "ieCrcErr", "ieIncompleteProtErr", "iePhotometerMsgRegister", "iePhotometerGain",
    "iePhotometerLED"
};

namespace {

// Each row gives the error, its number, its severity and its text. Errors and numbers must both be
// unique, because BuildErrorTable raises on a repeat. Where both processors know the same fault,
// the second number is the first plus 128: the minimum temperature error is 20 and 148. Numbers
// from 1000 up lie beyond a byte. The ieUnknown row must stay, since numbers without a row of
// their own fall back on it.
const TTNErrorInfoRec TN11Table[] = {
    {sieNoErr, 0, etNone, ""},
    {sieTempMinErr, 20, etFatal, "Temperature min error."},
    {sieTempMaxErr, 21, etFatal, "Temperature max error."},
    {sieOverheatErr, 26, etFatal, "Overheat from hardware sensor."},
    {sieBlueLedErr, 29, etFatal, "Blue LED error."},
    {sieFlo1MinErr, 30, etSerious, "Fluorescence 1 Min error."},
    {sieFlo1MaxErr, 31, etSerious, "Fluorescence 1 Max error."},
    {sieFlo2MinErr, 32, etSerious, "Fluorescence 2 Min error."},
    {sieFlo2MaxErr, 33, etSerious, "Fluorescence 2 Max error."},
    {sieFlo3MinErr, 34, etSerious, "Fluorescence 3 Min error."},
    {sieFlo3MaxErr, 35, etSerious, "Fluorescence 3 Max error."},
    {sieRotorHomeErr, 36, etFatal, "Rotor home position error."},
    {siePhotoHomeErr, 37, etFatal, "Photometer home position error."},
    {siePhotoLostStepsErr, 38, etFatal, "Photometer lost steps."},
    {sieRotorLostStepsErr, 39, etFatal, "Rotor lost steps."},
    {sieGainErr, 40, etWarning, "Gain adjust error."},
    {sieChecksumErr, 49, etFatal, "Checksum error."},
    {sieEepromWriteErr, 50, etFatal, "EEPROM write error."},
    {sieEepromReadErr, 51, etFatal, "EEPROM read error."},
    {sieEepromBusyErr, 52, etFatal, "EEPROM busy error."},
    {sieEerpomPageErr, 53, etFatal, "EEPROM page error."},
    {sieBitbusErr, 54, etFatal, "Internal bitbus error."},
    {sieTransmitOverflow, 55, etFatal, "Transmit buffer TN -> PC overflow."},
    {sieReceiveOverflow, 56, etFatal, "Receive buffer TN <- PC overflow."},
    {sieBufferOverflowErr, 57, etFatal, "Internal order buffer overflow."},
    {sieAddressErr, 58, etFatal, "Protocol address <> 'T'."},
    {sieBase210Err, 59, etFatal, "Base210 error."},
    {sieDataOrderErr, 60, etFatal, "Protocol data or order from PC not valid"},
    {sieDataNumberErr, 61, etFatal, "Protocol number of data not valid."},
    {sieProtocolOrderErr, 62, etFatal, "Internal protocol order not valid."},
    {sieTempErr, 127, etFatal, "Error in temp processor."},
    {tieNoErr, 128, etNone, ""},
    {tieTempMinErr, 148, etFatal, "Temperature min error."},
    {tieTempMaxErr, 149, etFatal, "Temperature max error."},
    {tieTempHeatupErr, 150, etFatal, "Temperature heat up error."},
    {tieTempCooldownErr, 151, etFatal, "Temperature cool down error."},
    {tieTempHeatupTimeout, 152, etFatal, "Temperature heat up timeout."},
    {tieTempCoolTimeout, 153, etFatal, "Temperature cool down timeout."},
    {tieOverheatSensorErr, 154, etFatal, "Overheat from hardware sensor."},
    {tieMinFanErr, 158, etFatal, "Min fan error."},
    {tieMaxFanErr, 159, etFatal, "Max fan error."},
    {tieFanAlarmErr, 160, etFatal, "Fan alarm from hardware sensor."},
    {tieLidUnlockErr, 163, etWarning, "Lid unlock error."},
    {tieLidLockErr, 164, etFatal, "Lid lock error."},
    {tieEepromReadErr, 179, etFatal, "EEPROM read error."},
    {tieEerpomBusyErr, 180, etFatal, "EEPROM busy error."},
    {tieEepromPageErr, 181, etFatal, "EEPROM page error."},
    {tieBitbusErr, 182, etFatal, "Internal bitbus error."},
    {tieTransmitOverflow, 183, etFatal, "Transmit buffer TN -> PC overflow."},
    {tieReceiveOverflow, 184, etFatal, "Receive buffer TN <- PC overflow."},
    {tieBufferOverflow, 185, etFatal, "Internal order buffer overflow."},
    {tieAddressErr, 186, etFatal, "Protocol address <> 'T'."},
    {tieBase210Err, 187, etFatal, "Base210 error."},
    {tieProtDataOrderErr, 188, etFatal, "Protocol data or order from PC not valid."},
    {tieProtOrderErr, 189, etFatal, "Internal protocol order not valid."},
    {tieProtIntrnlOrder, 190, etFatal, "Internal order error."},
    {tieStepErr, 255, etWarning, "Error in step processor."},
    {ieUnknown, 1000, etFatal, "Unknown error."},
    {ieLidOpenedErr, 1001, etWarning, "Lid opened during the run."},
    {ieLidUnlockedErr, 1002, etWarning, "Lid unlocked during the run."},
    {ieCrcErr, 1003, etFatal, "Invalid checksum on returned protocol."},
    {ieIncompleteProtErr, 1004, etFatal, "Incomplete protocol (truncated packet)."},
};
// This series has one minimum error, 100, for its twelve fluorescence channels, while the maximum
// error of channel n is 100 + n, so channel 7 gives 107. Photometer status bit n is number 80 + n,
// so bit 14 gives 94. A number that only the other table lists, such as 30, comes out as the
// ieUnknown row here.
const TTNErrorInfoRec TN13Table[] = {
    {sieNoErr, 0, etNone, ""},
    {sieTempMinErr, 20, etFatal, "Temperature min error."},
    {sieTempMaxErr, 21, etFatal, "Temperature max error."},
    {sieTempAdcTimeout, 22, etFatal, "Temperature ADC timeout."},
    {sieCabinetFanErr, 25, etWarning, "Cabinet fan will not switch off."},
    {sieOverheatErr, 26, etFatal, "Overheat from hardware sensor."},
    {sieMinFanErr, 27, etWarning, "Min fan error."},
    {sieMaxFanErr, 28, etWarning, "Max fan error."},
    {sieRotorHomeErr, 36, etFatal, "Rotor home position error."},
    {siePhotoHomeErr, 37, etFatal, "Photometer home position error."},
    {siePhotoLostStepsErr, 38, etFatal, "Photometer lost steps."},
    {sieRotorLostStepsErr, 39, etFatal, "Rotor lost steps."},
    {sieCarouselSetErr, 41, etFatal, "Carousel set error."},
    {sieCarouselCalcErr, 42, etFatal, "Carousel calculation error."},
    {sieParamVersionErr, 45, etFatal, "Param version error."},
    {sieChecksumErr, 49, etFatal, "Checksum error."},
    {sieEepromWriteErr, 50, etFatal, "EEPROM write error."},
    {sieEepromReadErr, 51, etFatal, "EEPROM read error."},
    {sieEepromBusyErr, 52, etFatal, "EEPROM busy error."},
    {sieEerpomPageErr, 53, etFatal, "EEPROM page error."},
    {sieBitbusErr, 54, etFatal, "Internal bitbus error."},
    {sieTransmitOverflow, 55, etFatal, "Transmit buffer TN -> PC overflow."},
    {sieReceiveOverflow, 56, etFatal, "Receive buffer TN <- PC overflow."},
    {sieBufferOverflowErr, 57, etFatal, "Internal order buffer overflow."},
    {sieAddressErr, 58, etFatal, "Protocol address <> 'T'."},
    {sieBase210Err, 59, etFatal, "Base210 error."},
    {sieDataOrderErr, 60, etFatal, "Protocol data or order from PC not valid"},
    {sieDataNumberErr, 61, etFatal, "Protocol number of data not valid."},
    {sieProtocolOrderErr, 62, etFatal, "Internal protocol order not valid."},
    {sieTransmitPhotoErr, 70, etFatal, "Timeout transmit data to photometer."},
    {sieReceivePhotoErr, 71, etFatal, "Timeout receive data from photometer."},
    {siePhotoMeasureErr, 72, etSerious, "Timeout photometer measurement."},
    {sieBinaryChecksumErr, 73, etSerious, "Checksum error in binary answer."},
    {sieUartBusyErr, 74, etFatal, "Timeout UART busy."},
    {siePhotoWatchDogErr, 80, etFatal, "Photometer bit 00: watch dog reset."},
    {siePhotoBrownOutErr, 81, etFatal, "Photometer bit 01: brown out reset."},
    {siePhotoCommErr, 82, etFatal, "Photometer bit 02: communication error."},
    {siePhotoNnErr, 83, etFatal, "Photometer bit 03: NN error."},
    {siePhotoAdcErr, 84, etFatal, "Photometer bit 04: ADC hardware error."},
    {siePhotoLedErr, 85, etFatal, "Photometer bit 05: LED hardware error."},
    {siePhotoChecksumErr, 86, etFatal, "Photometer bit 06: checksum error EEPROM."},
    {siePhotoServModeErr, 87, etFatal, "Photometer bit 07: service mode enabled."},
    {siePhotoWriteProtErr, 88, etFatal, "Photometer bit 08: write protection disabled."},
    {siePhotoPowerSupply, 89, etFatal, "Photometer bit 09: power supply error."},
    {siePhotoSelfTestErr, 90, etFatal, "Photometer bit 10: self test active."},
    {siePhotoNotReadyErr, 91, etFatal, "Photometer bit 11: not ready for commands."},
    {siePhotoCalcErr, 92, etFatal, "Photometer bit 12: calculation error."},
    {siePhotoXSumFlashErr, 93, etFatal, "Photometer bit 13: checksum error Flash."},
    {siePhotoBit14Err, 94, etFatal, "Photometer bit 14: error."},
    {siePhotoBit15Err, 95, etFatal, "Photometer bit 15: error."},
    {sieFloMinErr, 100, etSerious, "Fluorescence [1..12]=0 Min error."},
    {sieFlo1MaxErr, 101, etSerious, "Fluorescence 1 Max error."},
    {sieFlo2MaxErr, 102, etSerious, "Fluorescence 2 Max error."},
    {sieFlo3MaxErr, 103, etSerious, "Fluorescence 3 Max error."},
    {sieFlo4MaxErr, 104, etSerious, "Fluorescence 4 Max error."},
    {sieFlo5MaxErr, 105, etSerious, "Fluorescence 5 Max error."},
    {sieFlo6MaxErr, 106, etSerious, "Fluorescence 6 Max error."},
    {sieFlo7MaxErr, 107, etSerious, "Fluorescence 7 Max error."},
    {sieFlo8MaxErr, 108, etSerious, "Fluorescence 8 Max error."},
    {sieFlo9MaxErr, 109, etSerious, "Fluorescence 9 Max error."},
    {sieFlo10MaxErr, 110, etSerious, "Fluorescence 10 Max error."},
    {sieFlo11MaxErr, 111, etSerious, "Fluorescence 11 Max error."},
    {sieFlo12MaxErr, 112, etSerious, "Fluorescence 12 Max error."},
    {sieTempErr, 127, etFatal, "Error in temp processor."},
    {tieNoErr, 128, etNone, ""},
    {tieTempMinErr, 148, etFatal, "Temperature min error."},
    {tieTempMaxErr, 149, etFatal, "Temperature max error."},
    {tieTempHeatupErr, 150, etFatal, "Temperature heat up error."},
    {tieTempCooldownErr, 151, etFatal, "Temperature cool down error."},
    {tieTempHeatupTimeout, 152, etFatal, "Temperature heat up timeout."},
    {tieTempCoolTimeout, 153, etFatal, "Temperature cool down timeout."},
    {tieOverheatSensorErr, 154, etFatal, "Overheat from hardware sensor."},
    {tieTempAdcTimeoutErr, 155, etFatal, "Temperature ADC timeout."},
    {tieTempFanBrakeErr, 157, etFatal, "Fan Brake error."},
    {tieMinFanErr, 158, etFatal, "Min fan error."},
    {tieMaxFanErr, 159, etFatal, "Max fan error."},
    {tieFanAlarmErr, 160, etFatal, "Fan alarm from hardware sensor."},
    {tieLidUnlockErr, 163, etWarning, "Lid unlock error."},
    {tieLidLockErr, 164, etFatal, "Lid lock error."},
    {tieParamVersionErr, 173, etFatal, "Param version error."},
    {tieChecksumErr, 174, etFatal, "Checksum error."},
    {tieEepotValInvalid, 175, etFatal, "EEPOT value error."},
    {tieTmSerialNoErr, 176, etFatal, "T-module serial number error."},
    {tieTmXSumErr, 177, etFatal, "T-module checksum error."},
    {tieEepromWriteErr, 178, etFatal, "EEPROM write error."},
    {tieEepromReadErr, 179, etFatal, "EEPROM read error."},
    {tieEerpomBusyErr, 180, etFatal, "EEPROM busy error."},
    {tieEepromPageErr, 181, etFatal, "EEPROM page error."},
    {tieBitbusErr, 182, etFatal, "Internal bitbus error."},
    {tieTransmitOverflow, 183, etFatal, "Transmit buffer TN -> PC overflow."},
    {tieReceiveOverflow, 184, etFatal, "Receive buffer TN <- PC overflow."},
    {tieBufferOverflow, 185, etFatal, "Internal order buffer overflow."},
    {tieAddressErr, 186, etFatal, "Protocol address <> 'T'."},
    {tieBase210Err, 187, etFatal, "Base210 error."},
    {tieProtDataOrderErr, 188, etFatal, "Protocol data or order from PC not valid."},
    {tieProtOrderErr, 189, etFatal, "Internal protocol order not valid."},
    {tieProtIntrnlOrder, 190, etFatal, "Internal order error."},
    {tieStepErr, 255, etWarning, "Error in step processor."},
    {ieUnknown, 1000, etFatal, "Unknown error."},
    {ieLidOpenedErr, 1001, etWarning, "Lid opened during the run."},
    {ieLidUnlockedErr, 1002, etWarning, "Lid unlocked during the run."},
    {ieCrcErr, 1003, etFatal, "Invalid checksum on returned protocol."},
    {ieIncompleteProtErr, 1004, etFatal, "Incomplete protocol (truncated packet)."},
    {iePhotometerMsgRegister, 1005, etFatal, "Invalid photometer message register."},
    {iePhotometerGain, 1006, etFatal, "Failed to set photometer gains."},
    {iePhotometerLED, 1007, etFatal, "Failed to set the photometer LED."},
};

// Lower-case words for use inside a sentence; LookupErrorTypeStr gives the upper-case labels.
// etNone falls to the default and yields an empty string.
const char* SeverityWord(TProtocolErrorType aType) {
    switch (aType) {
    case etWarning:
        return "warning";
    case etSerious:
        return "serious";
    case etFatal:
        return "fatal";
    default:
        return "";
    }
}

} // namespace

// The count comes from the array itself, so adding a row needs no other change. The table has
// static storage, which lets handlers keep pointers to its rows.
const TTNErrorInfoRec* TN11ErrorTable(int& aCount) {
    aCount = int(std::size(TN11Table));
    return TN11Table;
}

const TTNErrorInfoRec* TN13ErrorTable(int& aCount) {
    aCount = int(std::size(TN13Table));
    return TN13Table;
}

// ---- Error handlers

void TTNBaseErrorHandler::Constructed() {
    // The lookup arrays are not filled at this level. The derived handlers call this first and
    // then pass their own table to BuildErrorTable.
    FIgnoredErrors = TByteSet();
    TEMRoot::Constructed();
}

// Builds two arrays from the table: error to row, and number to error. RowOf chains them to get
// from a number to its row. The row pointers point into aTable, so the table must outlive the
// handler.
void TTNBaseErrorHandler::BuildErrorTable(const TTNErrorInfoRec* aTable, int aCount) {
    FRowByError.fill(nullptr);
    for (int i = 0; i < aCount; ++i) {
        const auto& row = aTable[i];
        // A row already stored for this error means the table lists it twice. Raising here stops
        // the later row from silently replacing the earlier one.
        if (FRowByError[row.Error])
            RaiseTN<ETNCommandBuilder>(9158, "Internal error: Thermion Error Input Table already contains an entry for %s!",
                                       {std::string(InstrumentErrorNames[row.Error])});
        FRowByError[row.Error] = &row;
    }
    // Every number starts as ieUnknown, which serves both as the mark for a free slot in the check
    // below and as the answer for numbers that the table does not list.
    FErrorByNumber.fill(ieUnknown);
    for (int i = 0; i < aCount; ++i) {
        const auto& row = aTable[i];
        // The check must come before the array access below. Both 0 and MaxErrorNumber are valid
        // numbers.
        if (row.ErrorNo < 0 || row.ErrorNo > MaxErrorNumber) throw Rtl::ERangeError("Range check error");
        // Two errors sharing one number would make the way back from number to error ambiguous, so
        // the message names both of them.
        if (FErrorByNumber[row.ErrorNo] != ieUnknown)
            RaiseTN<ETNCommandBuilder>(
                9159, "Internal error: entries %s and %s in the Thermion Error Input Table both link to error number %d!",
                {std::string(InstrumentErrorNames[FErrorByNumber[row.ErrorNo]]), std::string(InstrumentErrorNames[row.Error]),
                 row.ErrorNo});
        FErrorByNumber[row.ErrorNo] = row.Error;
    }
}

// Null means the number is outside 0..MaxErrorNumber. A number inside the range but not in the
// table leads to the ieUnknown row instead: 30 gives "Fluorescence 1 Min error." with the TN11
// table, but "Unknown error." with the TN13 table.
const TTNErrorInfoRec* TTNBaseErrorHandler::RowOf(std::int32_t aNumber) const {
    if (aNumber < 0 || aNumber > MaxErrorNumber) return nullptr;
    return FRowByError[FErrorByNumber[aNumber]];
}

std::string TTNBaseErrorHandler::LookupErrorComment(std::int32_t aNumber) {
    const TTNErrorInfoRec* row = RowOf(aNumber);
    // An out-of-range number gives an empty text, which the message routines later replace with
    // "unknown".
    return row ? row->Comment : std::string();
}

TProtocolErrorType TTNBaseErrorHandler::LookupErrorType(std::int32_t aNumber) {
    const TTNErrorInfoRec* row = RowOf(aNumber);
    // A number out of range counts as fatal, the same severity the tables give to ieUnknown, so a
    // number that makes no sense is never taken lightly.
    return row ? row->ErrorType : etFatal;
}

std::string TTNBaseErrorHandler::LookupErrorTypeStr(std::int32_t aNumber) {
    // 127 and 255 do not describe a fault themselves; each says that the other processor has one.
    // They are tested before the severity, which would otherwise give "FATAL" for 127 and
    // "WARNING" for 255.
    if (aNumber == 127) return "Temp error in Step";
    if (aNumber == 255) return "Step error in Temp";
    switch (LookupErrorType(aNumber)) {
    case etWarning:
        return "WARNING";
    case etSerious:
        return "SERIOUS";
    case etFatal:
        return "FATAL";
    default:
        return "";
    }
}

Intf<ITNInstrumentError> TTNBaseErrorHandler::CreateErrorObject(std::int32_t aNumber, BaseStore::IEMRoot* aParent) {
    Intf<ITNInstrumentError> error;
    // With the model loaded, the model creates the object under aParent. Without it, aParent is
    // not used and the object belongs to nothing but the returned reference.
    if (BaseModel::intDUDuvModelSvc::ExpModelIsLoaded())
        error = Rtl::Supports<ITNInstrumentError>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
            &TTNInstrumentError::StaticClass(), aParent, std::string()));
    else
        // Without the model service (tools, fuzzing) the object stands alone.
        error = Intf<ITNInstrumentError>(static_cast<ITNInstrumentError*>(Rtl::New<TTNInstrumentError>()));
    // The number must be set first, because AssignErrorInfo looks up the text and severity by the
    // number stored in the object.
    error->SetError(aNumber);
    error->AssignErrorInfo(this);
    return error;
}

Intf<ITNInstrumentError> TTNBaseErrorHandler::CreateErrorObject(ITNReturnProtocol* aProtocol, BaseStore::IEMRoot* aParent) {
    // The protocol must not be null, as its error code is read without a check. A code of 0 also
    // yields an object, with the severity etNone.
    return CreateErrorObject(aProtocol->GetErrorCode(), aParent);
}

void TTNErrorHandler::Constructed() {
    // The base step runs before the table is built. A faulty table raises from BuildErrorTable, so
    // the error leaves Constructed and shows up as soon as a handler is created.
    TTNBaseErrorHandler::Constructed();
    int count = 0;
    const TTNErrorInfoRec* table = TN11ErrorTable(count);
    BuildErrorTable(table, count);
}

void TTN13ErrorHandler::Constructed() {
    // Same sequence as in TTNErrorHandler, with the TN13 table. The two handlers differ only in
    // the table, so the same number can get another text or severity depending on the instrument.
    TTNBaseErrorHandler::Constructed();
    int count = 0;
    const TTNErrorInfoRec* table = TN13ErrorTable(count);
    BuildErrorTable(table, count);
}

// ---- TTNInstrumentError

void TTNInstrumentError::AssignErrorInfo(ITNErrorHandler* aHandler) {
    // Overwrites the text and severity from the stored number and leaves the number, message, time
    // and evaluated mark alone, so it can be repeated with another handler. A null handler resets
    // both to the state of an entry not yet looked up.
    if (aHandler) {
        FRemark = aHandler->LookupErrorComment(FError);
        FErrorType = aHandler->LookupErrorType(FError);
    } else {
        FRemark.clear();
        FErrorType = etNone;
    }
}

// ---- TTNInstrumentErrorLog

const Rtl::TPropertyTable& TTNInstrumentErrorLog::PublishedProperties() {
    // Built once, on the first call, and shared by all logs. The accessors go through
    // GetErrorHandler and SetErrorHandler, so access through the property also takes the handler
    // lock.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<TTNInstrumentErrorLog>()
            .Property(
                "ErrorHandler", [](TTNInstrumentErrorLog& log) { return log.GetErrorHandler(); },
                [](TTNInstrumentErrorLog& log, Intf<ITNErrorHandler> value) { log.SetErrorHandler(value.get()); })
            .Build();
    return table;
}

Intf<ITNErrorHandler> TTNInstrumentErrorLog::GetErrorHandler() {
    // The pointer is copied under the lock and returned as a reference of the caller's own. Log
    // and ProvideErrorHandlerInfo each fetch it once and work with that one, even if another
    // thread sets a different handler meanwhile.
    std::lock_guard<std::mutex> lock(FHandlerLock);
    return FErrorHandler;
}

void TTNInstrumentErrorLog::SetErrorHandler(ITNErrorHandler* value) {
    // Only swaps the handler. Entries already in the log keep their old text and severity until
    // ProvideErrorHandlerInfo is called.
    std::lock_guard<std::mutex> lock(FHandlerLock);
    FErrorHandler = value;
}

// Creates and fills the entry completely before taking the write lock, so the lock covers only the
// insertion and readers never see a half-filled entry.
void TTNInstrumentErrorLog::Log(std::int32_t aError, double aDateTime, const std::string& aMsg) {
    Intf<ITNErrorHandler> handler = GetErrorHandler();
    Intf<ITNInstrumentError> error;
    if (handler) {
        error = handler->CreateErrorObject(aError, AsEMRoot());
    } else {
        // No handler yet: the entry is kept, with no remark and no severity, until a handler evaluates it.
        if (BaseModel::intDUDuvModelSvc::ExpModelIsLoaded())
            error = Rtl::Supports<ITNInstrumentError>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
                &TTNInstrumentError::StaticClass(), AsEMRoot(), std::string()));
        else
            error = Intf<ITNInstrumentError>(static_cast<ITNInstrumentError*>(Rtl::New<TTNInstrumentError>()));
        error->SetError(aError);
        // Passing null leaves the severity at etNone. A transaction that meets the entry in this
        // state takes it as etrNone, unless an override for its number applies.
        error->AssignErrorInfo(nullptr);
    }
    error->SetMsg(aMsg);
    error->GetDateTime()->SetAsDateTime(aDateTime);
    StartWriting();
    try {
        FList->Add(Rtl::Supports<BaseStore::IEMRoot>(error).get(), true);
    } catch (...) {
        // The write lock is released by hand on both paths. Without this, an exception from Add
        // would leave the log locked.
        StopWriting();
        throw;
    }
    StopWriting();
}

// Looks up the text and severity of every logged error again with the current handler, including
// entries that an earlier handler had filled in. The evaluated marks stay as they are, so entries
// a transaction has dealt with are not offered to it again.
void TTNInstrumentErrorLog::ProvideErrorHandlerInfo() {
    Intf<ITNErrorHandler> handler = GetErrorHandler();
    // Without a handler the entries stay untouched; going on would pass null to AssignErrorInfo
    // and wipe texts already found.
    if (!handler) return;
    StartWriting();
    try {
        for (std::int32_t i = 0; i < FList->GetCount(); ++i)
            if (auto error = Rtl::Supports<ITNInstrumentError>(FList->GetItems(i))) error->AssignErrorInfo(handler.get());
    } catch (...) {
        StopWriting();
        throw;
    }
    StopWriting();
}

// ---- EProtocolError

EProtocolError::EProtocolError(ITNInstrumentError* aError, const std::string& aMessage,
                               BaseRuntime::TNelkoExceptionSeverity aSeverity, const std::string& aUserMessage)
    : EThermion(aMessage, aSeverity, aUserMessage, aError ? aError->GetError() : 0), Error(aError) {}

// Formats the message from aFormat and aArgs, where the other constructor takes a finished text.
// In both, the exception carries the error's number, or 0 when aError is null, and keeps the error
// object so that a catcher can inspect it.
EProtocolError::EProtocolError(ITNInstrumentError* aError, const std::string& aFormat,
                               BaseRuntime::TNelkoFormatArgs aArgs, BaseRuntime::TNelkoExceptionSeverity aSeverity,
                               const std::string& aUserMessage)
    : EThermion(BaseRuntime::NelkoFmt, aFormat, aArgs, aSeverity, aUserMessage, aError ? aError->GetError() : 0),
      Error(aError) {}

// ---- Unit routines

std::string InstrumentErrorMessage(ITNInstrumentError* aError) {
    // An empty string stands for "nothing to report": either no error object, or one with the
    // severity etNone, such as number 0.
    if (!aError || aError->GetErrorType() == etNone) return std::string();
    const std::int32_t number = aError->GetError();
    std::string remark = aError->GetRemark();
    if (remark.empty()) remark = "unknown";
    // The number is passed twice, for the decimal and the hexadecimal form. Error 20 gives
    // "Received fatal error 20 0x14 (Temperature min error.) from instrument!".
    return Core::Format("Received %s error %d 0x%x (%s) from instrument!",
                        {std::string(SeverityWord(aError->GetErrorType())), number, number, remark});
}

std::unique_ptr<EProtocolError> CreateInstrumentError(ITNInstrumentError* aError) {
    // Null in, null out. An error of severity etNone still produces an exception object, with an
    // empty message. The exception's own severity is a warning even when the instrument's error is
    // fatal; the word in the text tells them apart.
    if (!aError) return nullptr;
    return std::make_unique<EProtocolError>(aError, InstrumentErrorMessage(aError), BaseRuntime::NelkoES_Warning,
                                            std::string());
}

void RaiseInstrumentError(ITNInstrumentError* aError) {
    // Throws a copy, because the original belongs to the unique_ptr and is destroyed as the stack
    // unwinds. Returns normally when aError is null.
    if (auto e = CreateInstrumentError(aError)) throw EProtocolError(*e);
}

void SilentInstrumentError(ITNInstrumentError* aError) {
    // Builds the same text as RaiseInstrumentError but hands it to TNSilentError with the number.
    if (!aError) return;
    TNSilentError(aError->GetError(), InstrumentErrorMessage(aError));
}

void RaiseProtocolError(ITNInstrumentError* aError, std::uint8_t aCmd, TProcType aProc, const std::string& aData,
                        ITNExpModelExtension* aExtension) {
    // Returns normally when there is no error or its severity is etNone, so a caller can pass each
    // answer's error here and simply carry on afterwards.
    if (!aError || aError->GetErrorType() == etNone) return;
    const std::int32_t number = aError->GetError();
    std::string remark = aError->GetRemark();
    if (remark.empty()) remark = "unknown";
    // The extension is optional; it only supplies the description of the command for the message.
    const std::string comment = aExtension ? aExtension->LookupCmdComment(aCmd, aProc) : std::string("unknown");
    // Adds the command that was sent, as a decimal and a hexadecimal number, and its data on a
    // second line. A command byte of 65 appears as "Cmd = 65 0x41".
    throw EProtocolError(BaseRuntime::NelkoFmt,
                         "Received %s error %d 0x%x (%s) from instrument!\r\nCmd = %d 0x%x (%s), Data = %s",
                         {std::string(SeverityWord(aError->GetErrorType())), number, number, remark, int(aCmd),
                          int(aCmd), comment, aData},
                         9160, BaseRuntime::NelkoES_Warning);
}

Intf<ITNErrorTransaction> CreateErrorTransaction(ITNInstrument* aInstrument, TErrTransResponse aFatalResponse,
                                                 TErrTransResponse aSeriousResponse, TErrTransResponse aWarningResponse,
                                                 TErrTransHow aHow, bool aStart) {
    return Intf<ITNErrorTransaction>(static_cast<ITNErrorTransaction*>(Rtl::New<TTNErrorTransaction>(
        aInstrument, aFatalResponse, aSeriousResponse, aWarningResponse, aHow, aStart)));
}

// ---- TTNErrorTransaction

TTNErrorTransaction::TTNErrorTransaction(ITNInstrument* aInstrument, TErrTransResponse aFatalResponse,
                                         TErrTransResponse aSeriousResponse, TErrTransResponse aWarningResponse,
                                         TErrTransHow aHow, bool aStart)
    : FInstrument(aInstrument), FFatalResponse(aFatalResponse), FSeriousResponse(aSeriousResponse),
      FWarningResponse(aWarningResponse), FHow(aHow) {
    // This must stand before Start, which reads the log through FInstrument. Every later method
    // also uses the pointer without a check.
    if (!aInstrument)
        RaiseTN<EInstrument>(9161, "Internal error: aInstrument unassigned in call to TTNErrorTransaction.Create.");
    // With aStart false the transaction stays idle, and Commit does nothing until Start has been
    // called.
    if (aStart) Start();
}

TTNErrorTransaction::~TTNErrorTransaction() {
    // Rollback runs first, while the instrument reference is still set. It is also reached after a
    // Commit, which has by then made the transaction inactive.
    Rollback();
    FInstrument = nullptr;
}

void TTNErrorTransaction::AddResponseOverride(std::uint8_t aNumber, TErrTransResponse aResponse) {
    // An override goes by number and beats the response chosen by severity. The byte parameter
    // limits it to 0..255, so the errors numbered from 1000 up cannot have one here. A second call
    // for the same number replaces the first.
    FOverrideSet.Include(aNumber);
    FOverrides[aNumber] = aResponse;
}

void TTNErrorTransaction::Start() {
    // A second Start while active keeps the first start count, so the errors logged since then
    // still belong to this transaction.
    if (FActive) return;
    FActive = true;
    // The log's length now is the index of the first entry that can belong to this transaction:
    // with 5 entries present, Commit begins at index 5.
    FStartCount = SafeErrorLogCount();
    FGotErrorOnOtherProcessor = false;
}

std::int32_t TTNErrorTransaction::SafeErrorLogCount() {
    Intf<ITNInstrumentErrorLog> log = FInstrument->GetErrorLog();
    // -1 means that there is no log, which Commit must be able to tell from an empty log with a
    // count of 0.
    if (!log) return -1;
    log->StartReading();
    std::int32_t count;
    try {
        count = log->GetCount();
    } catch (...) {
        log->StopReading();
        throw;
    }
    log->StopReading();
    return count;
}

// Picks the response to one error and carries it out. Returns false only for etrNone. In ethAll
// mode the exception to throw goes into aPending instead of being thrown here, so that the caller
// can go through the remaining errors first.
bool TTNErrorTransaction::React(ITNInstrumentError* aError, bool aRaiseErrors, std::exception_ptr& aPending) {
    const std::int32_t number = aError->GetError();
    TErrTransResponse response;
    // The range test comes before the cast to a byte. Without it, 1003 would be cut to 235 and
    // could match an override meant for another error.
    if (number >= 0 && number <= 255 && FOverrideSet.Contains(std::uint8_t(number))) {
        response = FOverrides[number];
    } else if (number == 1003 && FCorruptOverride) {
        // 1003 is the checksum error of a returned protocol. It has a response of its own because
        // its number does not fit into the byte-sized override set.
        response = FCorruptResponse;
    } else {
        switch (aError->GetErrorType()) {
        case etWarning:
            response = FWarningResponse;
            break;
        case etSerious:
            response = FSeriousResponse;
            break;
        case etFatal:
            response = FFatalResponse;
            break;
        default:
            // An error with severity etNone, such as number 0 or one logged without a handler,
            // needs no reaction.
            response = etrNone;
            break;
        }
    }
    bool handled = true;
    // Noted whatever the response is, even etrNone, because the real cause still has to be fetched
    // from the other processor: 127 points to ptTEMP and 255 to ptSTEP. If both occur in one
    // transaction, the later one counts.
    if (number == 127 || number == 255) {
        FGotErrorOnOtherProcessor = true;
        FOtherErrorOnProcessor = number == 127 ? ptTEMP : ptSTEP;
    }
    switch (response) {
    case etrNone:
        handled = false;
        break;
    case etrSilent:
        SilentInstrumentError(aError);
        break;
    case etrRaise:
        // One Commit can throw only one exception. In ethAll mode the first error to be raised is
        // kept in aPending and later ones are reported silently; in the other modes the exception
        // leaves at once. With aRaiseErrors false, nothing is thrown from here.
        if (!aRaiseErrors || aPending)
            SilentInstrumentError(aError);
        else if (FHow == ethAll)
            aPending = std::make_exception_ptr(*CreateInstrumentError(aError));
        else
            RaiseInstrumentError(aError);
        break;
    }
    return handled;
}

void TTNErrorTransaction::Commit(bool aRaiseErrors) {
    if (!FActive) return;
    // Ends the transaction on every way out, including an exception, so that the object can be
    // started again. It is a local guard because this method returns or throws in several places.
    struct TEnd {
        bool& Active;
        ~TEnd() { Active = false; }
    } end{FActive};
    // There was no log at Start, so no index separates old entries from new ones, and nothing is
    // evaluated even if a log exists by now.
    if (FStartCount == -1) return;
    std::exception_ptr pending;
    if (Intf<ITNInstrumentErrorLog> log = FInstrument->GetErrorLog()) {
        // The write lock is needed because the loop marks entries as evaluated. It stays held
        // while React runs, and the handler below releases it when React throws.
        log->StartWriting();
        try {
            // The write lock is held: the count is read under it.
            const std::int32_t count = log->GetCount();
            // Visits only what was logged since Start: a start count of 5 and a count of 8 give
            // the indexes 5, 6 and 7. If the log has become shorter than the start count, the loop
            // does not run.
            for (std::int32_t i = FStartCount; i < count; ++i) {
                auto error = Rtl::Supports<ITNInstrumentError>(log->GetItems(i));
                // Entries already evaluated are passed over, so where transactions overlap, an
                // error dealt with by the inner one is not reported again by the outer one.
                if (!error || error->GetEvaluated()) continue;
                const bool handled = React(error.get(), aRaiseErrors, pending);
                error->SetEvaluated(true);
                // An error answered with etrNone does not count as the first; the loop goes on
                // until one has really been handled. Entries after the break stay unevaluated.
                if (handled && FHow == ethBreakAfterFirst) break;
            }
        } catch (...) {
            log->StopWriting();
            throw;
        }
        log->StopWriting();
    }
    try {
        // Runs after the log's lock has been released, since it talks to the instrument. An
        // exception thrown directly from the loop skips this step, whereas one kept in pending
        // does not.
        if (FGotErrorOnOtherProcessor && FRetrieveErrorOnOtherProcessor)
            RetrieveErrorOnOtherProcessorNow(FOtherErrorOnProcessor);
    } catch (...) {
        // The error found in the log takes precedence over a failure while asking the other
        // processor, which would otherwise hide it.
        if (pending) std::rethrow_exception(pending);
        throw;
    }
    if (pending) std::rethrow_exception(pending);
}

// Asks the given processor for its own error, reports it through HandleProtocolError and restores
// the processor that was active. The loop in Commit has already finished, so this error does not
// pass through React.
void TTNErrorTransaction::RetrieveErrorOnOtherProcessorNow(TProcType aProc) {
    Intf<ITNPicProcessor> pic = FInstrument->GetPic();
    const TProcType active = pic ? pic->GetActiveProc() : ptPIC;
    Intf<ITNInstrumentError> error;
    try {
        error = FInstrument->RetrieveError(aProc);
    } catch (...) {
        // RetrieveError addresses another processor, so the former one is set again on failure as
        // well as on success. Otherwise later commands could go to the wrong processor.
        if (pic) pic->SetActiveProc(active);
        throw;
    }
    if (pic) pic->SetActiveProc(active);
    if (!error) return;
    FInstrument->HandleProtocolError(error->GetError(), BaseRuntime::NelkoNow());
    // Number 0 means that the processor has no error; it is still passed to HandleProtocolError
    // above but is not reported.
    if (error->GetError() != 0) SilentInstrumentError(error.get());
}

// ---- Loading and unloading

namespace {
// These objects exist for their constructors, which register the classes while the program or
// module loads, before any of them is asked for. Like the registrars below, they are not referred
// to anywhere else here.
const Rtl::TClassRegistrar RegisterInstrumentError(TTNInstrumentError::StaticClass());
const Rtl::TClassRegistrar RegisterInstrumentErrorLog(TTNInstrumentErrorLog::StaticClass());
const Rtl::TClassRegistrar RegisterErrorHandler(TTNErrorHandler::StaticClass());
const Rtl::TClassRegistrar Register13ErrorHandler(TTN13ErrorHandler::StaticClass());
// Adds the log class to the model's class identifiers with its display text. The first string
// repeats the class name and has to be changed along with it.
const BaseModel::TModelClassIdsRegistrar ErrorLogClassIds(
    {{"TTNInstrumentErrorLog", "Thermion Instrument Error Log", "InstrumentLog", &TTNInstrumentErrorLog::StaticClass()}});
} // namespace

} // namespace TNModel
