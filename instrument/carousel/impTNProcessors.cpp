/*
 * Drives the microcontrollers of a carousel instrument: a PIC that switches between two Dallas
 * processors, one for positioning and measuring, the other for temperature, fan and lid. Commands
 * leave through the command environment, either with Ask, which names an expected reply, or with
 * Tell, which names none, and replies are decoded from characters offset by 32. A processor has to
 * be the PIC's active one before it can be powered up, and many commands demand power first.
 * StartUp enables the PIC, then brings up the temperature processor and after it the step
 * processor, checking and reloading firmware if asked. A forced reset clears both the power flag
 * and the PIC's active processor.
 */
#include "instrument/carousel/impTNProcessors.h"

#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNProtocolDispatch.h"
#include "foundation/base/threads/QblStopwatch.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "platform/core/DebugOutput.h"
#include "platform/rtl/SysUtils.h"
#include "platform/core/Format.h"
#include "platform/rtl/DateTimeFormat.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace TNModel {

using BaseRuntime::NelkoES_Warning;
using Rtl::Intf;

namespace {

constexpr double Day1904 = 1462.0; // 1904-01-01 in days since 1899-12-30
// ValidateDallasLoader gives this text as the answer it expects. Its leading line break matters to
// the parsing there, which takes the text between the first two line breaks as the loader version.
const char* const LoaderBanner =
    "\r\nDS5000 LOADER VERSION 2.3  COPYRIGHT (C) 1988,1990 DALLAS SEMICONDUCTOR\r\n> ";

[[noreturn]] void RangeError() { throw Rtl::ERangeError("Range check error"); }

// Narrows with a check: 256 or -1 raises ERangeError and does not wrap to 0 or 255, so an
// out-of-range setting cannot go out as a different, valid-looking byte.
std::uint8_t ByteOf(std::int64_t aValue) {
    if (aValue < 0 || aValue > 255) RangeError();
    return std::uint8_t(aValue);
}

// Sleeps for exactly the milliseconds given. Callers pass their delay through TNClock::Ms first,
// so a new caller should do the same to stay on the same clock.
void ProcessorSleep(std::int32_t aMs) { std::this_thread::sleep_for(std::chrono::milliseconds(aMs)); }

// The data characters of a frame (empty without data).
TIOCommandData FrameData(ITNReturnProtocol* aProtocol) {
    if (!aProtocol) return nullptr;
    auto data = aProtocol->GetProtocolData();
    return data ? data->GetCommandData() : nullptr;
}

// Bounds-checked access to a frame's data for the decoders. A missing frame or missing data counts
// as size 0, and indexing past the end raises ERangeError, so a short reply fails its decode. Pair
// and Triple take the index of the first character, not the number of the value: the second pair
// of a frame is Pair(2).
struct TChars {
    explicit TChars(ITNReturnProtocol* aProtocol) : Data(FrameData(aProtocol)) {}
    std::size_t Size() const { return Data ? Data->size() : 0; }
    std::uint8_t operator[](std::size_t i) const {
        if (i >= Size()) RangeError();
        return (*Data)[i];
    }
    std::int32_t Pair(std::size_t i) const { return DecodeBase210((*this)[i], (*this)[i + 1]); }
    std::int32_t Triple(std::size_t i) const { return DecodeBase210L((*this)[i], (*this)[i + 1], (*this)[i + 2]); }
    std::string Text() const { return Data ? std::string(Data->begin(), Data->end()) : std::string(); }
    TIOCommandData Data;
};

// A digit covers 0 to 209 and travels as 32 to 241. Anything outside means the data is not
// base-210 text, and decoding it would give a plausible but wrong number.
void CheckDigit(std::uint8_t aDigit) {
    if (aDigit < 32 || aDigit > 241) throw Rtl::EAssertionFailed("Assertion failure");
}

// Reports through the installed error handler as a warning and returns to the caller. Without a
// handler the text goes to the debugger output, so the report is not lost early in startup or in a
// bare process.
void ErrorOccured(std::int32_t aNumber, const std::string& aMessage) {
    if (BaseRuntime::NelkoInstalled())
        if (auto nelko = BaseRuntime::Nelko())
            if (Intf<BaseRuntime::IErrorHandler> handler = nelko->GetErrorHandler()) {
                handler->ErrorOccured(std::uint32_t(aNumber), NelkoES_Warning, aMessage, 0);
                return;
            }
    Core::OutputDebugString(Core::Format("Error %d: %s", {aNumber, aMessage}));
}

} // namespace

// ---- Number coding

void EncodeBase210(std::int32_t aValue, std::uint8_t& aHi, std::uint8_t& aLo) {
    // Truncating division: a negative value gives digits below 32.
    const std::int32_t hi = aValue / 210 + 32;
    // For 500 the quotient is 2 and the remainder 80, so the digits are 34 and 112. The largest
    // value two digits can hold is 209 * 210 + 209 = 44099.
    const std::int32_t lo = aValue % 210 + 32;
    // The range test has to come before the cast: a hi of 300 would be cut to 44, which CheckDigit
    // accepts.
    if (hi < 0 || hi > 255) RangeError();
    CheckDigit(std::uint8_t(hi));
    if (lo < 0 || lo > 255) RangeError();
    CheckDigit(std::uint8_t(lo));
    // The outputs are written only after both digits have passed, so a refused value leaves the
    // caller's bytes unchanged.
    aHi = std::uint8_t(hi);
    aLo = std::uint8_t(lo);
}

std::int32_t DecodeBase210(std::uint8_t aHi, std::uint8_t aLo) {
    CheckDigit(aHi);
    CheckDigit(aLo);
    // 6752 is 32 * 210 + 32, the offset of both digits removed in one step. Digits 34 and 112 give
    // 7140 + 112 - 6752 = 500.
    return aHi * 210 + aLo - 6752;
}

std::int32_t DecodeBase210L(std::uint8_t aA, std::uint8_t aB, std::uint8_t aC) {
    CheckDigit(aA);
    CheckDigit(aB);
    CheckDigit(aC);
    // 44100 is 210 squared, and 1417952 removes the offset of 32 from all three digits at once.
    // Digits 33, 32 and 37 give 44100 + 0 + 5 = 44105.
    return aA * 44100 + aB * 210 + aC - 1417952;
}

std::uint32_t BytesToCardinal(const std::vector<std::uint8_t>& aData, std::int32_t aIndex) {
    // The sign is tested first because a negative index converted to size_t would become a huge
    // number.
    if (aIndex < 0 || std::size_t(aIndex) + 4 > aData.size()) RangeError();
    // The byte at the lowest index is the most significant: 00 01 E2 40 gives 123456.
    return std::uint32_t(aData[aIndex]) << 24 | std::uint32_t(aData[aIndex + 1]) << 16 |
           std::uint32_t(aData[aIndex + 2]) << 8 | std::uint32_t(aData[aIndex + 3]);
}

void DateTimeToProcessorData(std::vector<std::uint8_t>& aData, double aNow) {
    const double seconds = std::fabs(aNow - Day1904) * 86400.0;
    // The conversion truncates, and a day fraction held in a double can land just below a whole
    // second. The small addition lifts such a value to the second it stands for.
    const auto s = std::uint64_t(seconds + 1e-6);
    // Four bytes hold the count, which covers about 49710 days from the start of 1904. A later
    // date is refused before aData is cleared.
    if (s >= (std::uint64_t(1) << 32))
        RaiseTN<EDallasProcessor>(9012, "Date is out of range for the Dallas processor!");
    aData.clear();
    // Sends the most significant byte first, two digits for each byte, so eight characters in all.
    // Noon on 1904-01-02 is 129600 seconds, bytes 0, 1, 250 and 64, which become 32 32, 32 33, 33
    // 72 and 32 96.
    for (int shift = 24; shift >= 0; shift -= 8) {
        std::uint8_t hi, lo;
        EncodeBase210(std::int32_t((s >> shift) & 0xFF), hi, lo);
        aData.push_back(hi);
        aData.push_back(lo);
    }
}

void DateTimeToProcessorData(std::vector<std::uint8_t>& aData) { DateTimeToProcessorData(aData, Rtl::Now()); }

double ProcessorDataToDateTime(const std::vector<std::uint8_t>& aData) {
    const std::size_t n = aData.size() / 2;
    // A reply of fewer than four pairs leaves bytes undefined: refused like a reply of too many.
    if (n != 4) RangeError();
    std::uint64_t s = 0;
    for (std::size_t k = 0; k < n; ++k) {
        const std::int32_t b = DecodeBase210(aData[2 * k], aData[2 * k + 1]);
        // Two digits can hold up to 44099, but each pair here stands for a single byte, so a
        // larger value means a corrupt reply.
        if (b > 255) RangeError();
        s |= std::uint64_t(b) << (8 * k);
    }
    return Day1904 + double(s) / 86400.0;
}

// ---- TTNMicroController

Intf<ITNCommandEnvironment> TTNMicroController::GetCmdEnv() {
    // Sending without an instrument is a programming error and raises. GetDispatcher answers null
    // in the same state, which lets progress reports be skipped quietly.
    if (!FInstrument) throw Rtl::EAssertionFailed("The processor has no instrument");
    return FInstrument->GetCmdEnv();
}

Intf<BaseRuntime::IQblDispatcherThread> TTNMicroController::GetDispatcher() {
    return FInstrument ? FInstrument->GetDispatcher() : nullptr;
}

std::uint32_t TTNMicroController::SecondsSince1904() {
    const double s = (Rtl::Now() - Day1904) * 86400.0;
    // The test is made on the double, before the cast, because converting a value outside the
    // 32-bit range would be undefined. A clock set before 1904 is refused here too.
    if (s < 0 || s >= 4294967296.0) RangeError();
    return std::uint32_t(s);
}

// ---- TTNBaseDallasProcessor

TTNBaseDallasProcessor::TTNBaseDallasProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic)
    : TTNMicroController(aInstrument), FPic(aPic) {}

// Cuts the link back to the PIC before the common clean-up. From then on GetEnabled answers false,
// so PowerUp and ForceReset raise if they are still called.
void TTNBaseDallasProcessor::Finalize() {
    FPic = nullptr;
    FinalizeController();
}

std::uint8_t TTNBaseDallasProcessor::GetAddress() {
    // Only the two Dallas processors may look up an address here. The test also keeps FProcType
    // from indexing the table with some other value.
    if (FProcType != ptSTEP && FProcType != ptTEMP) RangeError();
    return ProcAddresses[FProcType];
}

std::string TTNBaseDallasProcessor::GetName() const { return FProcType == ptTEMP ? "Temp" : "Step"; }

bool TTNBaseDallasProcessor::GetEnabled() {
    if (!FPic) return false;
    Intf<ITNBaseDallasProcessor> active = FPic->GetActiveProcessor();
    // Enabled means being the processor the PIC currently names as active. The cast brings this
    // object to the same interface type as the stored pointer, since one object can have different
    // addresses for different interfaces.
    return active.get() == static_cast<ITNBaseDallasProcessor*>(this);
}

// Commands that need a running processor call this first, so the failure names the processor and
// the command and does not show up later as a timeout.
void TTNBaseDallasProcessor::CheckPoweredUp(const std::string& aCommandName) {
    if (!FPoweredUp)
        RaiseTN<EDallasProcessor>(9013, "The %s microcontroller has not been powered up! (Attempted command: %s)",
                                  {GetName(), aCommandName});
}

// Sends one command to this processor and waits for a frame whose command is aReply, which may
// differ from aCommand: ActivateHome sends 26 and expects 8. The argument aAddOffset is true for
// plain values and false where the caller has already offset the bytes by 32.
Intf<ITNReturnProtocol> TTNBaseDallasProcessor::Ask(std::uint8_t aCommand, const TByteList& aData, bool aAddOffset,
                                                    std::uint8_t aReply, std::int32_t aTimeout, bool aRelayErrors) {
    return GetCmdEnv()->SendProtocol(GetAddress(), aCommand, aData, aAddOffset, TByteList{aReply}, aTimeout, 200,
                                     aRelayErrors);
}

// Sends without naming a reply, so the caller learns nothing about whether the processor acted on
// the command.
void TTNBaseDallasProcessor::Tell(std::uint8_t aCommand, const TByteList& aData, bool aAddOffset) {
    GetCmdEnv()->SendProtocol(GetAddress(), aCommand, aData, aAddOffset);
}

void TTNBaseDallasProcessor::RawWrite(const TByteList& aBytes) { GetCmdEnv()->Write(aBytes); }

// Startup calls this when it validates the loader, so a concrete processor has to override it. The
// step and temperature processors do, choosing the values by series.
void TTNBaseDallasProcessor::DefineProcValues() {
    throw Rtl::EAssertionFailed("DefineProcValues must be overridden!");
}

// Prepares the loader commands and the echoes that count as success, and fetches the firmware. It
// has to run before CRCCheck, WriteMCON, ReadMCON and a reload, which all use these fields. The
// CRC pattern contains the CRC of the fetched firmware, so finding it proves that the instrument
// holds that same image.
void TTNBaseDallasProcessor::DefineLoaderValues(const std::string& aInstrumentKey, const std::string& aRange,
                                                const std::string& aEchoRange, const std::string& aMCON,
                                                const std::string& aReadMCON) {
    FRequestCRCStr = "C 0 " + aRange + "\r";
    FWriteMCONStr = "W " + aMCON + "\r";
    FWriteMCONStrEcho = "W " + aMCON + "\r\n\r\n> ";
    FReadMCONStrEcho = "R \r\n" + aReadMCON + "\r\n> ";
    FFirmware = TNFirmwareMgr()->RequestFirmware(aInstrumentKey, FProcType == ptTEMP ? "TEMP" : "STEP");
    FCRCReplyPattern = "C 0 " + aEchoRange + "\r\nCRC = " + FFirmware->GetCRC() + "\r\n> ";
}

// With aValidate the loader is checked first, because it can be addressed only while the processor
// has no power flag. Without it the firmware is neither requested nor compared, and the processor
// is just powered up and given the time.
void TTNBaseDallasProcessor::Startup(bool aValidate) {
    if (aValidate) {
        try {
            ValidateDallasLoader();
        } catch (DeviceModel::EIOPort& e) {
            // Adds the likely cause to a port failure and passes the same exception on, so its
            // type still reaches the caller.
            e.SetMessage(std::string(e.what()) + "\r\nAre you sure the computer is connected to a Thermion instrument?");
            throw;
        }
        DefineProcValues();
        // The second call is a recheck: a failed CRCCheck reloads the firmware before it returns
        // false. If the fresh load does not match either, the declared CRC is taken to be at
        // fault. Both calls are needed, and their order is what makes the repair work.
        if (!CRCCheck() && !CRCCheck())
            RaiseTN<EFirmwareCRC>(9182, "The firmware crc value is declared incorrectly!");
    }
    PowerUp();
    SetDateTime();
}

void TTNBaseDallasProcessor::ValidateDallasLoader() {
    // Once powered up, the processor runs its own firmware and no longer answers as the loader.
    if (FPoweredUp)
        RaiseTN<EDallasProcessor>(9183, "Can only validate the Dallas Loader before the microcontroller is powered up!");
    auto env = GetCmdEnv();
    auto command = env->GetCommandBuilder()->CreateCommand();
    const std::uint8_t bytes[2] = {0x0D, 0x03};
    command->Add(bytes, 2);
    auto strategy = Rtl::As<DeviceModel::IExpectedReturnStrategy>(
        env->GetIOPort()->CreateWriteStrategy("ExpectReturn", TNClock::AnswerMs(5000)));
    strategy->SetExpected(LoaderBanner);
    env->Write(command.get(), strategy.get());
    const std::string text = strategy->GetReturnedValue();
    FLoaderVersion.clear();
    // The version is the text between the first and second line breaks. With the expected banner
    // the first break is at index 0, so the version starts at index 2. If either break is missing,
    // FLoaderVersion stays empty.
    const auto first = text.find("\r\n");
    if (first != std::string::npos) {
        const auto second = text.find("\r\n", first + 2);
        if (second != std::string::npos) FLoaderVersion = text.substr(first + 2, second - first - 2);
    }
}

// Writes a loader command and waits until aTarget shows up in the incoming text. Whatever was
// collected is returned even if the target was not found, so a caller that needs certainty has to
// pass aFound.
std::string TTNBaseDallasProcessor::WaitForText(const std::string& aWrite, const std::string& aTarget,
                                                std::int32_t aTimeout, bool* aFound) {
    auto env = GetCmdEnv();
    auto port = env->GetIOPort();
    auto handler = Rtl::As<DeviceModel::IWaitForStringHandler>(
        DeviceModel::IOPortFactory->CreateMessageHandler("MH_WAITFORSTRINGHANDLER"));
    handler->SetTarget(aTarget);
    // The handler is installed before the write so that a quick answer cannot arrive unheard. From
    // here each way out has to uninstall it, or it would go on receiving later port traffic.
    port->InstallMessageHandler(handler.get());
    try {
        env->Write(aWrite, nullptr);
        handler->WaitFor(aTimeout);
    } catch (...) {
        port->UninstallMessageHandler(handler.get());
        throw;
    }
    port->UninstallMessageHandler(handler.get());
    if (aFound) *aFound = handler->GetFoundTarget();
    return handler->GetResultString();
}

// Compares the instrument's CRC with that of the fetched firmware. A mismatch, a timeout or
// another standard exception during the exchange leads to ReloadFirmware and a result of false, so
// false means "reloaded, check again". A failure of the reload itself is passed on to the caller.
bool TTNBaseDallasProcessor::CRCCheck() {
    FCRC.clear();
    try {
        bool found = false;
        const std::string text = WaitForText(FRequestCRCStr, FCRCReplyPattern, TNClock::AnswerMs(10000), &found);
        if (found) {
            // With a four-digit range the echoed command takes 8 characters, the line break 2 and
            // "CRC = " 6, so the CRC stands at index 16. The size test keeps substr from raising
            // on a shorter text.
            FCRC = text.size() >= 20 ? text.substr(16, 4) : std::string();
            return true;
        }
        ErrorOccured(9216, "Instrument firmware mismatch, new version must be loaded!");
    } catch (BaseRuntime::ENelkoException& e) {
        e.SetUserMessage("Instrument firmware mismatch, new version must be loaded!");
        TNSilentException(std::current_exception());
    } catch (std::exception&) {
        TNSilentException(std::current_exception());
    }
    // Reached after a mismatch and after an exception reported silently above. It stands outside
    // the try block so that a failed reload is not swallowed as well.
    ReloadFirmware();
    return false;
}

// Checks run from the cheapest up: firmware assigned, data present, image content. ReloadFirmware
// calls this before its first write, so a failure here leaves the loader's settings as they were.
TFirmwareBytes TTNBaseDallasProcessor::CheckedImage() {
    if (!FFirmware)
        RaiseTN<EDallasProcessor>(9173, "Internal Error: %s.Firmware property was unassigned!", {ClassName()});
    TFirmwareBytes image = FFirmware->GetData();
    if (image.empty())
        RaiseTN<EDallasProcessor>(9174, "Internal Error: %s.Firmware component was unable to return the firmware data!",
                                  {ClassName()});
    // A damaged image never reaches the loader: it is checked before the loader is touched.
    CheckFirmwareImage(image, FFirmware->LastAddress, FFirmware->GetImageName());
    return image;
}

void TTNBaseDallasProcessor::ReloadFirmware() {
    const std::string text = Core::Format("Unable to reload the %s firmware!", {GetName()});
    try {
        const TFirmwareBytes image = CheckedImage();
        WriteMCON();
        // WriteMCON does not look at whether its echo was found. This read-back is what confirms
        // the setting before the image is sent.
        if (!ReadMCON()) RaiseTN<EFirmwareLoad>(9179, "ReadMCON method returned false from ReloadFirmware!");
        LoadImage(image);
    } catch (BaseRuntime::ENelkoException& e) {
        // The two exception families carry their text differently: one gets a separate user
        // message, the other has the explanation put in front of its own message. Both are
        // rethrown, so the load still counts as failed.
        e.SetUserMessage(text);
        throw;
    } catch (Rtl::Exception& e) {
        e.SetMessage(text + "\r\n" + e.what());
        throw;
    }
}

void TTNBaseDallasProcessor::WriteMCON() { WaitForText(FWriteMCONStr, FWriteMCONStrEcho, TNClock::AnswerMs(2000)); }

bool TTNBaseDallasProcessor::ReadMCON() {
    bool found = false;
    WaitForText("R \r", FReadMCONStrEcho, TNClock::AnswerMs(2000), &found);
    return found;
}

void TTNBaseDallasProcessor::LoadFirmware() { LoadImage(CheckedImage()); }

void TTNBaseDallasProcessor::LoadImage(const TFirmwareBytes& image) {
    auto env = GetCmdEnv();
    env->Write(std::string("L\r"), nullptr);
    // The image goes out in blocks of 400 bytes with a remainder. 24576 bytes make 61 full blocks
    // and a last piece of 176, and n, here 61, is also the total shown in the progress events.
    const std::int32_t n = std::int32_t(image.size() / 400);
    const std::int32_t r = std::int32_t(image.size() % 400);
    const std::string name = GetName() + " processor";
    const std::string version = FFirmware->GetVersion();
    const std::string crc = FFirmware->GetCRC();
    const bool fromFile = FFirmware->UseTNS4Ini && !FFirmware->IniVersion.empty();
    // Queues a progress event on the instrument's dispatcher and does nothing without one, so
    // loading does not depend on anybody listening.
    auto publish = [&](DeviceModel::intXRL::TFirmwareLoadStage stage, std::int32_t step, const char* message) {
        if (auto dispatcher = GetDispatcher()) {
            Intf<BaseRuntime::IQblThreadEvent> event(
                Rtl::New<TTNFirmwareStatusEvent>(stage, step, n, name, message, version, crc, fromFile));
            dispatcher->AddEvent(event.get());
        }
    };
    publish(DeviceModel::intXRL::fwBeforeLoad, 0, "Initializing...");
    try {
        for (std::int32_t i = 1; i <= n; ++i) {
            env->Write(TByteList(image.begin() + (i - 1) * 400, image.begin() + i * 400));
            // Pauses after each full block before the next one is written. The remainder is sent
            // after the loop with no pause of its own.
            ProcessorSleep(TNClock::Ms(300));
            publish(DeviceModel::intXRL::fwLoading, i, "Loading...");
        }
        if (r > 0) env->Write(TByteList(image.end() - r, image.end()));
    } catch (...) {
        // The closing event is sent on failure too, so that whoever opened a progress display on
        // the first event can close it.
        publish(DeviceModel::intXRL::fwAfterLoad, n, "Finishing...");
        throw;
    }
    publish(DeviceModel::intXRL::fwAfterLoad, n, "Finishing...");
}

namespace {
std::string PowerUpText(const EProtocolError& e, const std::string& aData) {
    // The detailed error object is preferred when the exception carries one. Otherwise the
    // exception's own number is used and the remark reads "unknown".
    const std::int32_t number = e.Error ? e.Error->GetError() : e.ErrorNo();
    const std::string remark = e.Error ? e.Error->GetRemark() : std::string("unknown");
    return Core::Format("Error reading firmware version. Error code = %d, Remark = %s, Data = %s!",
                        {number, remark, aData});
}
} // namespace

// Calling this twice is harmless, because the flag ends the second call at once. The reply's data
// is kept as the firmware version, and the flag is set only after that reply. A failed attempt
// ends in ForceReset, which also clears the PIC's active processor, so the processor must be
// enabled again before a retry.
void TTNBaseDallasProcessor::PowerUp() {
    if (FPoweredUp) return;
    if (FSeries == ser11) {
        PowerUpTN11(FPowerUpCmd, 5);
        return;
    }
    // This test stands outside the try block on purpose: ForceReset raises for a processor that is
    // not enabled and would replace this error with its own.
    if (!GetEnabled()) RaiseTN<EDallasProcessor>(9175, "Can't power up the processor if it's not enabled!");
    try {
        Intf<ITNReturnProtocol> reply;
        try {
            // The transaction has to be closed on both paths, with false before the exception
            // leaves and with true after a reply.
            auto transaction = CreateErrorTransaction(FInstrument, etrRaise, etrRaise, etrSilent, ethAll, true);
            try {
                reply = GetCmdEnv()->SendCommand(TByteList{FPowerUpCmd}, TByteList{FPowerUpReplyCmd}, 5000);
            } catch (...) {
                transaction->Commit(false);
                throw;
            }
            transaction->Commit(true);
        } catch (EProtocolError& e) {
            e.SetUserMessage(PowerUpText(e, ""));
            throw;
        }
        FFirmwareVersion = TChars(reply.get()).Text();
        FPoweredUp = true;
    } catch (...) {
        ForceReset();
        throw;
    }
}

// Sends the power-up byte several times in one write and collects up to as many replies. A single
// reply is enough for success, and the version comes from the first one.
void TTNBaseDallasProcessor::PowerUpTN11(std::uint8_t aCmd, std::int32_t aRepeatCount) {
    if (FPoweredUp) return;
    if (!GetEnabled()) RaiseTN<EDallasProcessor>(9176, "Can't power up the processor if it's not enabled!");
    if (aRepeatCount == 0) RaiseTN<EDallasProcessor>(9177, "Internal error: aRepeatCount = 0 in PowerUpTN11 command!");
    try {
        auto dispatch = FInstrument->GetProtocolDispatch();
        // The receiver exists before the bytes are written, so an immediate reply is already
        // caught. It is destroyed on both the normal and the failing path.
        TProtocolReceiver* receiver =
            dispatch->CreateReceiver("PowerUp", TNClock::Ms(1500), TByteList{FPowerUpReplyCmd}, false);
        std::string version;
        std::int32_t count = 0;
        try {
            RawWrite(TByteList(std::size_t(aRepeatCount), aCmd));
            while (count < aRepeatCount) {
                bool timedOut = false;
                Intf<ITNReturnProtocol> reply;
                try {
                    reply = receiver->WaitForNextProtocol(timedOut);
                } catch (EProtocolError& e) {
                    e.SetUserMessage(PowerUpText(e, ""));
                    throw;
                }
                // The first timeout ends the collecting. With 5 bytes sent and 3 replies received,
                // count is 3 and the power-up succeeds; only a count of 0 is an error.
                if (timedOut || !reply) break;
                if (count == 0) version = TChars(reply.get()).Text();
                ++count;
            }
        } catch (...) {
            dispatch->DestroyReceiver(receiver);
            throw;
        }
        dispatch->DestroyReceiver(receiver);
        if (count == 0) RaiseTN<EReceiverTimeout>(9178, "Timed out waiting for reply to power up command!");
        FFirmwareVersion = version;
        FPoweredUp = true;
    } catch (...) {
        ForceReset();
        throw;
    }
}

// Resets whatever the power flag says, but only while the processor is the PIC's active one, since
// the raw bytes carry no address. Reset is the milder form and does nothing for a processor that
// is not powered up.
void TTNBaseDallasProcessor::ForceReset() {
    if (!GetEnabled()) {
        if (FSeries == ser11)
            RaiseTN<EDallasProcessor>(FProcType == ptTEMP ? 9197 : 9194, "Can't reset the processor if it's not enabled!");
        RaiseTN<EDallasProcessor>(9014, "Can't reset the processor if it's not enabled!");
    }
    RawWrite(TByteList(std::size_t(FRepeat), FResetCmd));
    FPoweredUp = false;
    // With no active processor left, a later EnableStep or EnableTemp sends the activation again.
    // If the field still named this processor, those calls would return without switching.
    if (FPic) FPic->SetActiveProc(static_cast<ITNBaseDallasProcessor*>(nullptr));
}

void TTNBaseDallasProcessor::Reset() {
    if (FPoweredUp) ForceReset();
}

// Called by the PIC after it has stored this processor as the active one, which RequestPrompt
// depends on. The line is allowed to go idle and the dispatch is told of the switch before any
// activation byte is sent. After three unanswered attempts the failures are raised together as one
// log.
void TTNBaseDallasProcessor::SendPICActivateCmd() {
    auto env = GetCmdEnv();
    env->WaitForIdle();
    if (FInstrument)
        if (auto dispatch = FInstrument->GetProtocolDispatch()) dispatch->SwitchingProcessors();
    std::string log;
    bool lastFailed = false;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        DoSendPICActivateCmd();
        // A processor without power has no running firmware to answer the prompt, so one
        // activation has to do and cannot be confirmed here.
        if (!FPoweredUp) return;
        // On a retry the pause falls between the activation and the prompt, giving a slow
        // processor more time to take over.
        if (lastFailed) ProcessorSleep(TNClock::Ms(100));
        std::string failure;
        if (RequestPrompt(failure)) return;
        lastFailed = true;
        log += Core::Format("Attempt %d: %s", {attempt, failure}) + "\r\n";
    }
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r' || log.back() == ' ')) log.pop_back();
    throw EProcessorSwitchFailed(log, 9181, NelkoES_Warning,
                                 Core::Format("Unable to switch to the %s processor!", {GetName()}));
}

// Asks the active processor to identify itself. Exchange errors come back as false with their text
// in aFailure, while a wrong answer gives false with an empty text. Calling it for a processor
// that is not enabled raises, because another processor would be the one to answer.
bool TTNBaseDallasProcessor::RequestPrompt(std::string& aFailure) {
    aFailure.clear();
    if (!GetEnabled())
        RaiseTN<EDallasProcessor>(9180, "Can't request the prompt from a processor if it's not enabled!");
    try {
        auto reply = Ask(0xFC, {}, true, 0xFC, 3000);
        const std::string data = TChars(reply.get()).Text();
        // The single data character has to be this processor's address letter, in either case. A
        // reply from the other processor therefore fails the test even though the exchange itself
        // worked.
        return reply->GetCommand()->GetAsCommandAtom() == 0xFC && data.size() == 1 &&
               std::toupper(static_cast<unsigned char>(data[0])) == GetAddress();
    } catch (std::exception& e) {
        aFailure = e.what();
        return false;
    }
}

bool TTNBaseDallasProcessor::HasHeartbeat() {
    try {
        std::string failure;
        // The failure text is dropped, and the raise for a processor that is not enabled also
        // becomes false. Heartbeat is the variant that raises.
        return RequestPrompt(failure);
    } catch (...) {
        return false;
    }
}

void TTNBaseDallasProcessor::Heartbeat() {
    CheckPoweredUp("Heartbeat");
    std::string failure;
    if (!RequestPrompt(failure))
        RaiseTN<DeviceModel::intZDInstrument::ENoHeartbeat>(9015, "Unable to communicate with instrument!");
}

std::int32_t TTNBaseDallasProcessor::ReadError() {
    auto reply = Ask(0x29, {}, true, 0x29, 3000, false);
    const TProtocolQuality quality = reply->GetQuality();
    if (quality != pqError && quality != pqValid)
        if (auto dispatch = FInstrument->GetProtocolDispatch()) dispatch->DefaultHandler(reply.get());
    const std::int32_t value = TChars(reply.get())[0] - 32;
    // Errors of the temperature processor are moved up by 128 to keep them apart from those of the
    // step processor. A character of 37 means 5 from the step processor and 133 from the
    // temperature processor.
    return reply->GetProcType() == ptTEMP ? value + 128 : value;
}

std::int32_t TTNBaseDallasProcessor::ReadEEPROMByte(std::int32_t aAddress) {
    CheckPoweredUp("ReadEEPROMByte");
    std::uint8_t hi, lo;
    // Two digits limit the address to 0 to 44099. Address 256 becomes 33 and 78, since 256 = 1 *
    // 210 + 46.
    EncodeBase210(aAddress, hi, lo);
    // The bytes already carry the offset of 32, with 0x20 being a zero, so they are sent with
    // aAddOffset false.
    auto reply = Ask(0x1E, TByteList{0x20, hi, lo}, false, 0x1E, 3000);
    TChars d(reply.get());
    // The value is read from the third and fourth characters, so a reply of fewer than four raises
    // ERangeError.
    return d.Pair(2);
}

std::int32_t TTNBaseDallasProcessor::ReadEEPROMByte(std::int32_t aPage, std::int32_t aOffset) {
    // A page is 256 bytes: page 2, offset 10 is address 522.
    return ReadEEPROMByte(aPage * 256 + aOffset);
}

double TTNBaseDallasProcessor::GetTimestamp() {
    CheckPoweredUp("GetTimestamp");
    auto reply = Ask(0x2E, {}, false, 0x2E, 3000);
    auto data = FrameData(reply.get());
    // Missing data is passed on as an empty list, which the conversion refuses with a range error,
    // so no made-up date is returned.
    return ProcessorDataToDateTime(data ? *data : std::vector<std::uint8_t>());
}

void TTNBaseDallasProcessor::SetDateTime() {
    std::vector<std::uint8_t> data;
    DateTimeToProcessorData(data);
    // Where the series answers this command the reply is awaited, so it is not left over for the
    // next exchange. Both constructors set the flag for ser13 and later.
    if (FDateTimeAwaitsReply)
        Ask(0x2E, data, false, 0x2E, 3000);
    else
        Tell(0x2E, data, false);
}

void TTNBaseDallasProcessor::DecodeSerialNumberProtocol(ITNReturnProtocol* aReply, std::uint32_t& aFirst,
                                                        std::uint32_t& aSecond) {
    TChars d(aReply);
    // Two numbers of four bytes, each byte sent as two digits, make exactly 16 characters. ByteOf
    // then refuses any pair above 255.
    if (d.Size() != 16) throw Rtl::EAssertionFailed("Invalid data length returned in serial number protocol!");
    std::vector<std::uint8_t> bytes(8);
    for (std::size_t k = 0; k < 8; ++k) bytes[k] = ByteOf(d.Pair(2 * k));
    aFirst = BytesToCardinal(bytes, 0);
    aSecond = BytesToCardinal(bytes, 4);
}

// Writes text with the expected answer attached to the write itself and returns what came back.
// Unlike WaitForText it installs no message handler, so there is nothing to remove afterwards.
std::string TTNBaseDallasProcessor::WildCardWrite(const std::string& aText, const std::string& aExpected) {
    auto env = GetCmdEnv();
    auto strategy = Rtl::As<DeviceModel::IExpectedReturnStrategy>(
        env->GetIOPort()->CreateWriteStrategy("ExpectReturn", TNClock::AnswerMs(5000)));
    strategy->SetExpected(aExpected);
    env->Write(aText, strategy.get());
    return strategy->GetReturnedValue();
}

// ---- TTNStepProcessor

TTNStepProcessor::TTNStepProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic, TTNSeries aSeries)
    : TTNBaseDallasProcessor(aInstrument, aPic) {
    FSeries = aSeries;
    FProcType = ptSTEP;
    FPowerUpCmd = 0x18;
    FPowerUpReplyCmd = 0x2F;
    FResetCmd = 0x19;
    // ser11 gets its activation and reset bytes five times over, the other series once.
    FRepeat = aSeries == ser11 ? 5 : 1;
    FLEDWatch = BaseRuntime::QblStopwatch::CreateStopwatch2(false, true);
    // The LED defaults come from the instrument's subclass. Without an instrument or a subclass
    // the fields keep the values they were declared with.
    if (aInstrument)
        if (auto sub = aInstrument->GetSubClass()) {
            FLEDMeasure = sub->GetDefLEDMeasure();
            FLEDWarmup = sub->GetDefLEDWarmup();
            FUseLEDWarmup = sub->GetUseLEDWarmup();
        }
    // The comparison relies on the order in which the series are declared, so a new series has to
    // be placed with care. ser130S has a measurement header of 4 characters, the others in this
    // group one of 8.
    if (aSeries >= ser13) {
        FMeasurementHeaderLength = aSeries == ser130S ? 4 : 8;
        FWaitForLEDReply = true;
        FNeedsCalibrationValues = false;
        FDateTimeAwaitsReply = true;
        SetDefaultPhotometerValues();
    }
}

void TTNStepProcessor::DefineProcValues() {
    switch (FSeries) {
    case ser11: DefineLoaderValues("TN 1.1", "5FFF", "5FFF", "C8", "C8"); break;
    case ser12: DefineLoaderValues("TN 1.2", "5FFF", "5FFF", "C8", "C8"); break;
    case ser13: DefineLoaderValues("TN 1.3", "5FFF", "5FFF", "C8", "C8"); break;
    case serPT2: DefineLoaderValues("TN PT2", "5FFF", "5FFF", "C8", "C8"); break;
    case ser130S: DefineLoaderValues("TN 1.3 0S", "6FFF", "6FFF", "E8", "E8"); break;
    }
}

void TTNStepProcessor::DoSendPICActivateCmd() { RawWrite(TByteList(std::size_t(FRepeat), 0x15)); }

void TTNStepProcessor::ActivateHome(std::int32_t aPosition) {
    CheckPoweredUp("ActivateHome");
    // The answer arrives under command 8, not under the 26 that was sent, and has a longer limit
    // because the carousel may have to turn.
    Ask(26, TByteList{ByteOf(aPosition)}, true, 8, 10000);
}

// Run control shares one command: the start methods send code 2 and EndProgram sends 4. There is
// no reply, and the power check is left to the callers.
void TTNStepProcessor::ControlTemp(std::int32_t aCode) { Tell(241, TByteList{ByteOf(aCode)}, true); }

void TTNStepProcessor::StartRun() {
    CheckPoweredUp("StartRun");
    ControlTemp(2);
}

void TTNStepProcessor::StartRunAfterWait() {
    CheckPoweredUp("StartRun");
    // The power check comes before this pause, so a processor that is off is reported at once and
    // not after 4.5 seconds.
    ProcessorSleep(TNClock::Ms(4500));
    ControlTemp(2);
}

void TTNStepProcessor::EndProgram() {
    CheckPoweredUp("EndProgram");
    ControlTemp(4);
}

void TTNStepProcessor::QueryStatistics(std::int32_t& aRunCount, std::uint32_t& aMeasurementCount) {
    CheckPoweredUp("QueryStatistics");
    auto reply = Ask(43, TByteList{0}, true, 43, 6000);
    TChars d(reply.get());
    aRunCount = d.Pair(0);
    std::vector<std::uint8_t> bytes(4);
    // The run count takes the first two characters. The measurement count follows as four bytes in
    // eight characters, most significant first, so the reply needs at least ten.
    for (std::size_t k = 0; k < 4; ++k) bytes[k] = ByteOf(d.Pair(2 + 2 * k));
    aMeasurementCount = BytesToCardinal(bytes, 0);
}

void TTNStepProcessor::SetCalibrationMode(bool aOn) {
    CheckPoweredUp("SetCalibrationMode");
    Tell(6, TByteList{std::uint8_t(aOn ? 1 : 0)}, true);
}

void TTNStepProcessor::SetMoveCarousel(std::int32_t aA, std::int32_t aB) {
    CheckPoweredUp("SetMoveCarousel");
    Tell(49, TByteList{ByteOf(aA), ByteOf(aB)}, true);
}

void TTNStepProcessor::InitMoveConstantly() {
    SetMoveCarousel(0, FInstrument && FInstrument->GetMoveCarouselConstantly() ? 1 : 0);
}

// Sends the stored LED settings, with the warm-up value in front if this instrument uses one. The
// stopwatch starts again only after the command went through; if the exchange raises, the watch
// keeps its earlier state.
void TTNStepProcessor::SetLEDPrim() {
    CheckPoweredUp("SetLED");
    TByteList data;
    if (FUseLEDWarmup) data.push_back(ByteOf(FLEDWarmup));
    data.push_back(ByteOf(FLEDMeasure));
    if (FWaitForLEDReply)
        Ask(28, data, true, 28, 3000);
    else
        Tell(28, data, true);
    FLEDWatch->Reset();
    FLEDWatch->Start();
}

void TTNStepProcessor::SetLED(std::int32_t aMeasure) {
    FLEDMeasure = aMeasure;
    SetLEDPrim();
}

void TTNStepProcessor::SetLED(std::int32_t aWarmup, std::int32_t aMeasure) {
    // The warm-up value is stored first because the call below sends both. It reaches the
    // instrument only if FUseLEDWarmup is set.
    FLEDWarmup = aWarmup;
    SetLED(aMeasure);
}

void TTNStepProcessor::SetBlueLED(std::int32_t aValue) {
    if (FSeries != ser11 && FSeries != ser12) return;
    CheckPoweredUp("SetBlueLED");
    std::uint8_t hi, lo;
    EncodeBase210(aValue, hi, lo);
    Ask(7, TByteList{hi, lo}, true, 17, 3000);
}

void TTNStepProcessor::TurnOffLED() {
    switch (FSeries) {
    case ser11:
    case ser12:
    case ser13: SetBlueLED(0); break;
    case serPT2: SetLED(0, 0); break;
    case ser130S: SetLED(0); break;
    }
    // The stop has to come after the switch: SetLED goes through SetLEDPrim, which restarts the
    // watch even when the LED is being set to 0.
    FLEDWatch->Stop();
}

// Compares the time since the last LED command with FTimeToHeatLED, in seconds. Asking while the
// watch is not running raises, since there is no heating to measure.
bool TTNStepProcessor::GetLEDHeated() {
    if (!FLEDWatch)
        RaiseTN<EDallasProcessor>(9188, "Internal error: the LEDWatch timer has not been created (when attempting to get the LEDHeated status)!");
    if (!FLEDWatch->GetRunning())
        RaiseTN<EDallasProcessor>(9187, "Internal error: attempted to get LEDHeated status before the LED had been turned on (SetLED command has not been called)!");
    return FLEDWatch->GetElapsed() / 1000.0 >= FTimeToHeatLED;
}

double TTNStepProcessor::GetElapsedLEDHeatTime() {
    return FLEDWatch && FLEDWatch->GetRunning() ? FLEDWatch->GetElapsed() / 1000.0 : 0.0;
}

bool TTNStepProcessor::GetDoneLEDHeating() {
    // An LED that was not switched on has nothing to wait for and counts as done. This also keeps
    // the call away from the exceptions in GetLEDHeated.
    return FLEDWatch && FLEDWatch->GetRunning() ? GetLEDHeated() : true;
}

TPhotometerSetting TTNStepProcessor::SetPhotometerParameters(const std::vector<std::int32_t>& aValues,
                                                             TPhotoMeterParamType aParamType) {
    TPhotometerSetting result;
    // For this family nothing is sent, and the result is marked invalid, so callers must look at
    // Valid before they use the values.
    if (Is13Family()) {
        result.Valid = false;
        return result;
    }
    CheckPoweredUp("SetPhotometerParameters");
    result.Valid = true;
    if (aValues.size() != 3)
        RaiseTN<EInstrument>(9189, "Internal error: SetPhotometer method was called with invalid arguments, there should always be 3 parameters.");
    // The parameter type leads, followed by two digits for each of the three values, seven bytes
    // in all. The bytes are offset here, so they go out with aAddOffset false.
    TByteList data{std::uint8_t(aParamType + 32)};
    for (auto v : aValues) {
        std::uint8_t hi, lo;
        EncodeBase210(v, hi, lo);
        data.push_back(hi);
        data.push_back(lo);
    }
    auto reply = Ask(10, data, false, 17, 3000);
    TChars d(reply.get());
    // The reply holds seven pairs, 14 characters: three values, three more and a single last one.
    // A shorter reply raises ERangeError.
    result.Values1 = {d.Pair(0), d.Pair(2), d.Pair(4)};
    result.Values2 = {d.Pair(6), d.Pair(8), d.Pair(10)};
    result.Value3 = d.Pair(12);
    return result;
}

void TTNStepProcessor::SetTransparentMode(bool aOn) {
    if (!Is13Family()) return;
    CheckPoweredUp("SetTransparentMode");
    Tell(57, TByteList{std::uint8_t(aOn ? 3 : 0)}, true);
}

void TTNStepProcessor::SetCyclingLEDPrim(bool aOn) {
    if (FSeries != ser130S) throw Rtl::EAssertionFailed("The run and cycling LEDs are on the temperature processor!");
    Tell(1, TByteList{1, std::uint8_t(aOn ? 1 : 0)}, true);
}

void TTNStepProcessor::SetRunLEDPrim(bool aOn) {
    if (FSeries != ser130S) throw Rtl::EAssertionFailed("The run and cycling LEDs are on the temperature processor!");
    // The first data byte selects the LED, 0 for run and 1 for cycling, and the second switches
    // it.
    Tell(1, TByteList{0, std::uint8_t(aOn ? 1 : 0)}, true);
}

std::string TTNStepProcessor::Photometer(std::int32_t aCode, const std::vector<std::string>& aArgs, bool) {
    auto env = GetCmdEnv();
    const auto code = TPhotometerCmdCode(aCode);
    if (aArgs.empty()) return PhotometerCmdMgr().WriteCommand(env.get(), code);
    // The first argument has to be a number, or std::stoi raises. The second is passed on as text.
    if (aArgs.size() == 1) return PhotometerCmdMgr().WriteCommand(env.get(), code, {std::stoi(aArgs[0])});
    return PhotometerCmdMgr().WriteCommand(env.get(), code, {std::stoi(aArgs[0]), aArgs[1]});
}

std::string TTNStepProcessor::GetDrawingNumberOfOptic() { return Is13Family() ? Photometer(pmcDrawingOptic, {}, false) : ""; }
std::string TTNStepProcessor::GetPhotometerFirmware() { return Is13Family() ? Photometer(pmcFirmwareVersion, {}, false) : ""; }
std::string TTNStepProcessor::GetPhotometerSerialNumber() { return Is13Family() ? Photometer(pmcElectSerialNo, {}, false) : ""; }
std::string TTNStepProcessor::GetPhotometerOpticSerialNumber() { return Is13Family() ? Photometer(pmcOpticSerialNo, {}, false) : ""; }
std::string TTNStepProcessor::GetPhotometerFinalCheckDate() { return Is13Family() ? Photometer(pmcFinalCheckDate, {}, false) : ""; }
std::string TTNStepProcessor::GetPhotometerServiceDate() { return Is13Family() ? Photometer(pmcServiceDate, {}, false) : ""; }
std::string TTNStepProcessor::EnterServiceMode() { return Photometer(pmcEnterServiceMode, {}, false); }
std::string TTNStepProcessor::ExitServiceMode() { return Photometer(pmcExitServiceMode, {}, false); }
std::string TTNStepProcessor::SetPhotometerLED(const std::string& aValue) {
    return Is13Family() ? Photometer(pmcLED, {"1", aValue}, true) : "";
}
std::string TTNStepProcessor::SetPhotometerGain(std::int32_t aChannel, const std::string& aValue) {
    return Is13Family() ? Photometer(pmcSetChannelGain, {std::to_string(aChannel), aValue}, true) : "";
}
std::string TTNStepProcessor::ReadPhotometerLED() { return Photometer(pmcReadLED, {"1"}, true); }
std::string TTNStepProcessor::ReadPhotometerGain(std::int32_t aChannel) {
    return Photometer(pmcReadGain, {std::to_string(aChannel)}, true);
}

void TTNStepProcessor::CheckPhotometerLED(const std::string& aExpected) {
    // The reply is searched for the expected value and not compared as a whole, so text around the
    // value does not matter.
    if (ReadPhotometerLED().find(aExpected) == std::string::npos)
        RaiseTN<EPhotometerLED>(9196, "Failed to set the photometer LED!");
}

void TTNStepProcessor::CheckPhotometerGain(std::int32_t aChannel, const std::string& aExpected) {
    if (ReadPhotometerGain(aChannel).find(aExpected) == std::string::npos)
        RaiseTN<EPhotometerGain>(9195, "Failed to set the photometer gain for channel %d!", {aChannel});
}

// Opens two modes in turn, transparent mode and inside it service mode, then sets each value and
// reads it back. The modes are left in reverse order whether or not the settings succeed. The
// pauses of one and two seconds after switching transparent mode belong to the sequence.
void TTNStepProcessor::SetPhotometerSignalStrengths(const std::string& aLED, const std::string& aGain4,
                                                    const std::string& aGain5, const std::string& aGain6) {
    if (!Is13Family()) return;
    static const char* const Failed = "Failed to set photometer signal strengths!";
    try {
        CheckPoweredUp("SetPhotometerSignalStrengths");
        SetTransparentMode(true);
        ProcessorSleep(TNClock::Ms(1000));
        try {
            EnterServiceMode();
            try {
                SetPhotometerLED(aLED);
                CheckPhotometerLED(aLED);
                const std::string gains[3] = {aGain4, aGain5, aGain6};
                // Channels are numbered 4 to 6, the array from 0, hence the index channel - 4.
                // Each gain is verified before the next is set, so a failure names the channel at
                // fault.
                for (int channel = 4; channel <= 6; ++channel) {
                    SetPhotometerGain(channel, gains[channel - 4]);
                    CheckPhotometerGain(channel, gains[channel - 4]);
                }
            } catch (...) {
                // Service mode is left before transparent mode is switched off below, because the
                // photometer commands are sent while transparent mode is on.
                ExitServiceMode();
                throw;
            }
            ExitServiceMode();
        } catch (...) {
            SetTransparentMode(false);
            ProcessorSleep(TNClock::Ms(2000));
            throw;
        }
        SetTransparentMode(false);
        ProcessorSleep(TNClock::Ms(2000));
    } catch (BaseRuntime::ENelkoException& e) {
        // The two handlers differ: here the message is replaced outright, while below the original
        // text is kept after the heading.
        e.SetMessage(Failed);
        throw;
    } catch (Rtl::Exception& e) {
        e.SetMessage(std::string(Failed) + "\r\n\r\n" + e.what());
        throw;
    }
}

std::int32_t TTNStepProcessor::CalcSampleNumber(std::int32_t aPosition) {
    // The position counts the filled positions the seek found: the sample is the filled position it names.
    // (Asking the instrument, which asks its step processor, would never end.)
    if (!FInstrument) return aPosition;
    auto entity = Rtl::Supports<DeviceModel::intZDInstrument::IEMInstrument>(Intf<ITNInstrument>(FInstrument));
    // An instrument that does not offer IEMInstrument has no sample container to look in, so it is
    // left to work out the number itself.
    if (!entity) return FInstrument->CalcSampleNumber(aPosition);
    if (auto container = entity->GetSampleContainer())
        if (aPosition >= 0 && aPosition < container->GetSampleCount()) return container->GetFilledPositions(aPosition);
    // A position outside the container's samples is returned as it came, so a caller may get a
    // number that names no sample.
    return aPosition;
}

void TTNStepProcessor::DecodeSampleMeasurement(ITNReturnProtocol* aProtocol, std::int32_t& aSampleNo, double& aTemp,
                                               std::int32_t& aTimeInterval, std::vector<double>& aFluors,
                                               std::vector<double>& aGains, const TTNGainArray& aStandardGains,
                                               const TTNGainArray& aCalibratedGains) {
    // Two frame layouts are read here. The older series send 16 characters with three
    // fluorescences and three gain readings; the newer family sends a header followed by three
    // characters for each channel and no gains. If decoding fails, the outputs are brought into
    // plausible ranges and the exception goes on.
    TChars d(aProtocol);
    const std::size_t size = d.Size();
    try {
        if (!Is13Family()) {
            aFluors.resize(3);
            aGains.resize(3);
            // The exact size is checked before the raw pointer is taken. It also rules out missing
            // data, which counts as size 0, and the direct indexing below depends on that.
            if (size != 16) throw Rtl::EAssertionFailed("Invalid data length returned in measurement protocol!");
            const std::uint8_t* p = d.Data->data();
            // Time is sent in steps of 50, so a character of 52 means 20 * 50 = 1000.
            aTimeInterval = (p[0] - 32) * 50;
            // Positions start at character 33, not 32, so a character of 32 gives position -1.
            aSampleNo = CalcSampleNumber(p[1] - 33);
            // The temperature is sent in steps of 1/32: a pair value of 1920 is 60.0.
            aTemp = DecodeBase210(p[2], p[3]) / 32.0;
            // Scales a reading so that 4095 becomes 100.
            for (int i = 0; i < 3; ++i) aFluors[i] = DecodeBase210(p[4 + 2 * i], p[5 + 2 * i]) / 40.95;
            if (aCalibratedGains.size() < 3 || aStandardGains.size() < 3) RangeError();
            for (int i = 0; i < 3; ++i) {
                const double standard = aStandardGains[i];
                const double reading = DecodeBase210(p[10 + 2 * i], p[11 + 2 * i]);
                // Both divisors are tested so that the gain cannot become infinite or undefined.
                if (standard == 0 || reading == 0) throw Rtl::EZeroDivide("Floating point division by zero");
                // With a calibrated and a standard gain of equal size, a reading of 2816 gives a
                // gain of 1.0 and a reading of 1408 gives 2.0.
                aGains[i] = double(aCalibratedGains[i]) * 2816.0 / standard / reading;
            }
        } else {
            // With a header of 8, a frame of 26 characters has (26 - 8) / 3 = 6 channels and one
            // of 44 has 12. An empty frame gives a negative count and is refused below, before the
            // data pointer is used.
            const std::int32_t n = (std::int32_t(size) - FMeasurementHeaderLength) / 3;
            if (n != 6 && n != 12)
                throw Rtl::EAssertionFailed(Core::Format(
                    "Expected data for 6 or 12 channels, but received data for %d channels!", {n}));
            aFluors.resize(std::size_t(n));
            aGains.resize(std::size_t(n));
            const std::uint8_t* p = d.Data->data();
            aTimeInterval = (p[0] - 32) * 50;
            std::int32_t position = p[1] - 33;
            // With an LED measure of 3 the position arrives 128 higher: a character of 163 gives
            // 130, which stands for position 2.
            if (FLEDMeasure == 3) position -= 128;
            aTemp = DecodeBase210(p[2], p[3]) / 32.0;
            const std::uint8_t* q = p + FMeasurementHeaderLength;
            for (std::int32_t i = 0; i < n; ++i, q += 3) {
                // Three digits are needed because the scale goes past the 44099 of a pair. A value
                // of 65535 becomes 100.
                aFluors[std::size_t(i)] = DecodeBase210L(q[0], q[1], q[2]) / 655.35;
                aGains[std::size_t(i)] = 1.0;
            }
            aSampleNo = CalcSampleNumber(position);
        }
    } catch (...) {
        // The caller may still use the outputs after catching the exception, so whatever was
        // decoded before the failure is kept if it is plausible and replaced if not.
        if (aTimeInterval < 0 || aTimeInterval > 10000) aTimeInterval = 0;
        std::int32_t positions = 32;
        if (FInstrument)
            if (auto carousel = FInstrument->GetCarousel()) positions = carousel->GetPositionCount();
        // -1 stands for no sample. The upper limit is the carousel's position count, or 32 when no
        // carousel is known.
        if (aSampleNo < -1 || aSampleNo >= positions) aSampleNo = -1;
        // Written as a negated range test so that a NaN, for which each comparison is false, is
        // also replaced by 0.
        if (!(aTemp >= 0 && aTemp <= 100)) aTemp = 0;
        for (auto& f : aFluors) f = 0;
        for (auto& g : aGains) g = 1.0;
        throw;
    }
    if (!Is13Family()) {
        // A gain can still be 0 here without any division failing, namely when the calibrated gain
        // is 0. These checks stand outside the try block, so the decoded values are left as they
        // are.
        if (aGains[0] == 0) RaiseTN<EInstrument>(9184, "Received a Gain 1 value of 0 during run!");
        if (aGains[1] == 0) RaiseTN<EInstrument>(9185, "Received a Gain 2 value of 0 during run!");
        if (aGains[2] == 0) RaiseTN<EInstrument>(9186, " Received a Gain 3 value of 0 during run!");
    }
}

void TTNStepProcessor::DecodeCalibrationValues(ITNReturnProtocol* aProtocol, TTNGainArray& aCalibratedGains,
                                               TTNGainArray& aStandardGains) {
    TChars d(aProtocol);
    aCalibratedGains.resize(3);
    aStandardGains.resize(3);
    (void)d.Pair(0);
    // The first pair has been read above for its validity alone. The calibrated gains follow at 2,
    // 4 and 6 and the standard gains at 8, 10 and 12, so the reply needs 14 characters.
    for (int i = 0; i < 3; ++i) aCalibratedGains[i] = d.Pair(2 + 2 * i);
    for (int i = 0; i < 3; ++i) aStandardGains[i] = d.Pair(8 + 2 * i);
}

void TTNStepProcessor::DecodeCalibrationReading(ITNReturnProtocol* aProtocol, double& aTemp,
                                                std::int32_t& aTimeInterval, std::vector<double>& aFluors) {
    TChars d(aProtocol);
    aTimeInterval = (d[0] - 32) * 50;
    // The temperature starts at index 2, so the character at index 1 is passed over in both
    // layouts.
    aTemp = d.Pair(2) / 32.0;
    if (!Is13Family()) {
        aFluors.resize(3);
        for (int i = 0; i < 3; ++i) aFluors[i] = d.Pair(4 + 2 * i) / 40.95;
    } else {
        aFluors.resize(6);
        // Channels start after the header and take three characters each: with a header of 8,
        // channel 2 is at 8 + 3 * 2 = 14. The bounds check in TChars catches a frame that is too
        // short.
        for (int i = 0; i < 6; ++i) aFluors[i] = d.Triple(std::size_t(FMeasurementHeaderLength + 3 * i)) / 655.35;
    }
}

void TTNStepProcessor::DecodeTemperatureProtocol(ITNReturnProtocol* aProtocol, std::int32_t& aTimeInterval,
                                                 double& aTemp) {
    TChars d(aProtocol);
    if (d.Size() < 3) throw Rtl::EAssertionFailed("Invalid data in temperature protocol!");
    aTimeInterval = (d[0] - 32) * 50;
    // The temperature follows the time character directly, unlike in a calibration reading.
    // Characters 36 and 52 give 4 * 210 + 20 = 860, which is 26.875.
    aTemp = d.Pair(1) / 32.0;
}

void TTNStepProcessor::DecodeSampleSearchResult(ITNReturnProtocol* aProtocol, std::int32_t& aSamplePos, bool& aFound) {
    TChars d(aProtocol);
    aSamplePos = d[0] - 32;
    // The older series mark a find with '!' at index 1. In the newer family any character above 32
    // at index 3 counts.
    aFound = Is13Family() ? d[3] > 32 : d[1] == '!';
}

void TTNStepProcessor::DecodeAllWaveLengthSearchResult(ITNReturnProtocol* aProtocol, std::int32_t& aSamplePos,
                                                       std::vector<bool>& aFound) {
    aFound.clear();
    TChars d(aProtocol);
    aSamplePos = d[0] - 32;
    std::int32_t channels = 0;
    if (FInstrument)
        if (auto sub = FInstrument->GetSubClass()) channels = sub->GetChannels();
    // One '!' per channel marks a find, starting at index 3 in the newer family and at 1 before
    // that. Without an instrument or subclass the channel count is 0 and aFound stays empty.
    const std::size_t first = Is13Family() ? 3 : 1;
    for (std::int32_t i = 0; i < channels; ++i) aFound.push_back(d[first + std::size_t(i)] == '!');
}

void TTNStepProcessor::DecodeNextSegmentProtocol(ITNReturnProtocol* aProtocol, std::int32_t& aSegmentNo,
                                                 std::int32_t& aCycleNo) {
    TChars d(aProtocol);
    // Both numbers are offset by 33, so '!' means the first segment or cycle, counted from 0.
    aSegmentNo = d[0] - 33;
    aCycleNo = d[1] - 33;
}

void TTNStepProcessor::DecodeOverheatPacket(ITNReturnProtocol* aProtocol, bool& aOverheated) {
    if (!Is13Family()) {
        // The older series report no overheating this way, so the frame is not read for them and
        // the answer is false.
        aOverheated = false;
        return;
    }
    TChars d(aProtocol);
    aOverheated = d[0] == '!';
}

// ---- TTNTempProcessor

TTNTempProcessor::TTNTempProcessor(ITNInstrument* aInstrument, ITNPicProcessor* aPic, TTNSeries aSeries)
    : TTNBaseDallasProcessor(aInstrument, aPic) {
    FSeries = aSeries;
    FProcType = ptTEMP;
    FPowerUpCmd = 0x16;
    FPowerUpReplyCmd = 0x2F;
    FResetCmd = 0x17;
    FRepeat = aSeries == ser11 ? 5 : 1;
    if (aSeries == ser12) FFanCountIndex = 8;
    if (aSeries >= ser13) FDateTimeAwaitsReply = true;
}

void TTNTempProcessor::DefineProcValues() {
    switch (FSeries) {
    case ser11: DefineLoaderValues("TN 1.1", "5FFF", "5FFF", "C8", "C8"); break;
    case ser12: DefineLoaderValues("TN 1.2", "5FFF", "5FFF", "C8", "C8"); break;
    case ser13: DefineLoaderValues("TN 1.3", "5FFF", "5FFF", "C8", "C8"); break;
    case serPT2: DefineLoaderValues("TN PT2", "5FFF", "5FFF", "C8", "C8"); break;
    case ser130S: DefineLoaderValues("TN 1.3 0S", "67FF", "67FF", "D8", "D8"); break;
    }
}

void TTNTempProcessor::DoSendPICActivateCmd() { RawWrite(TByteList(std::size_t(FRepeat), 0x14)); }

void TTNTempProcessor::Startup(bool aValidate) {
    TTNBaseDallasProcessor::Startup(aValidate);
    // The limit is stored in EEPROM in hundreds, so a byte of 12 means 1200. It is read after the
    // inherited startup because ReadEEPROMByte needs a processor that is powered up.
    if (FSeries >= ser13) FFanCountLimit = ReadEEPROMByte(0, 112) * 100;
}

bool TTNTempProcessor::FanHasStopped() {
    if (FSeries >= ser13) {
        std::int32_t c1, c2, c3, c4;
        ReadFanCounts(c1, c2, c3, c4);
        // All four counts are fetched in one reply, but the first alone decides.
        return c1 < FFanCountLimit;
    }
    auto reply = Ask(5, TByteList{0}, true, 5, 3000);
    // The older series use another command and a single count. FFanCountIndex says where in the
    // reply it starts, and the constructor moves it to 8 for ser12.
    return TChars(reply.get()).Pair(std::size_t(FFanCountIndex)) < FFanStoppedLimit;
}

void TTNTempProcessor::ReadFanCounts(std::int32_t& aCount1, std::int32_t& aCount2, std::int32_t& aCount3,
                                     std::int32_t& aCount4) {
    auto reply = Ask(6, TByteList{0}, true, 6, 3000);
    TChars d(reply.get());
    aCount1 = d.Pair(0);
    aCount2 = d.Pair(2);
    aCount3 = d.Pair(4);
    aCount4 = d.Pair(6);
}

void TTNTempProcessor::WaitForFanToStop() {
    if (FSeries == ser11) return;
    CheckPoweredUp("WaitForFanToStop");
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::milliseconds(TNClock::Ms(30000));
    for (;;) {
        // The pause comes first, so even a fan that is already still costs one interval. The count
        // is read before the time limit is tested, which guarantees at least one reading.
        ProcessorSleep(TNClock::Ms(200));
        if (FanHasStopped()) return;
        if (std::chrono::steady_clock::now() - start > limit) break;
    }
    RaiseTN<EFanStopTimeout>(9193, "Timed out after %d seconds while waiting for fan to stop!", {30});
}

void TTNTempProcessor::DecodeMeasurementParams(ITNReturnProtocol* aProtocol, double& aOffset, double& aGain,
                                               double& aDivisor) {
    TChars d(aProtocol);
    // From ser13 on one extra character stands before the values.
    const std::size_t first = FSeries >= ser13 ? 1 : 0;
    // Signed values are sent shifted by 22050, half of the 44100 that two digits can express,
    // giving a range of -22050 to 22049. A pair value of 22082 is 32, which makes an offset of
    // 1.0.
    const double v1 = d.Pair(first) - 22050;
    const double v2 = d.Pair(first + 2) - 22050;
    const double v3 = d.Pair(first + 4) - 22050;
    // A divisor of 0 is refused before any value changes: a half-updated calibration would skew every reading.
    if (v3 == 0)
        RaiseTN<EDallasProcessor>(9200, "The temperature processor reported a measurement divisor of 0!");
    aOffset = v1 / 32.0;
    aDivisor = v3;
    aGain = v2 / v3;
}

void TTNTempProcessor::ReadMeasurementParams() {
    auto reply = Ask(245, TByteList{0}, true, 245, 3000);
    // Stores the calibration that DecodeTempMeasurement applies, so it has to run before readings
    // are decoded with the instrument's own values.
    DecodeMeasurementParams(reply.get(), FMeasurementOffset, FMeasurementGain, FMeasurementDivisor);
}

double TTNTempProcessor::DecodeTempMeasurement(ITNReturnProtocol* aProtocol) {
    TChars d(aProtocol);
    // A raw value of 1920 with gain 1 and offset 0.5 gives 1920 / 32 + 0.5 = 60.5.
    return d.Pair(0) * FMeasurementGain / 32.0 + FMeasurementOffset;
}

void TTNTempProcessor::DecodeLidLockPacket(ITNReturnProtocol* aProtocol, bool& aLocked) {
    if (!aProtocol) RaiseTN<EDallasProcessor>(9190, "Internal error: attempted to decode unassigned lid lock packet!");
    TChars d(aProtocol);
    // A space, which is a zero after the offset, means locked. An empty packet raises and is not
    // taken as either state.
    aLocked = d[0] == ' ';
}

void TTNTempProcessor::DecodeLidStatusPacket(ITNReturnProtocol* aProtocol, bool& aOpen) {
    TChars d(aProtocol);
    // Here '!' means open. An empty packet counts as closed, in contrast to the lock packet.
    aOpen = d.Size() > 0 && d[0] == '!';
}

void TTNTempProcessor::UpdateLidLockStatus() {
    if (!FInstrument || !FInstrument->GetHasLidLock()) return;
    CheckPoweredUp("UpdateLidLockStatus");
    // Command 45 serves three purposes by its data byte: 2 asks for the state, 0 locks and 1
    // unlocks.
    auto reply = Ask(45, TByteList{2}, true, 45, 3000);
    bool locked = false;
    DecodeLidLockPacket(reply.get(), locked);
    NotifyLidIsLocked(locked);
}

void TTNTempProcessor::UpdateLidOpenStatus() {
    CheckPoweredUp("IsLidOpen");
    auto reply = Ask(44, {}, false, 44, 3000);
    bool open = false;
    DecodeLidStatusPacket(reply.get(), open);
    NotifyLidIsOpen(open);
}

void TTNTempProcessor::LockLid() {
    if (!FInstrument || !FInstrument->GetHasLidLock()) return;
    CheckPoweredUp("LockLid");
    // The current state is fetched first, so a lid that is already locked skips the loop and gets
    // no lock command.
    UpdateLidLockStatus();
    for (int attempt = 0; !FLidIsLocked && attempt < 3; ++attempt) {
        auto reply = Ask(45, TByteList{0}, true, 45, 3000);
        bool locked = false;
        DecodeLidLockPacket(reply.get(), locked);
        // The loop and the final test look at FLidIsLocked and not at the local value, so each
        // answer has to go through this notification.
        NotifyLidIsLocked(locked);
        if (!locked) ProcessorSleep(TNClock::Ms(250));
    }
    if (!FLidIsLocked) RaiseTN<EDallasProcessor>(9191, "Unable to lock instrument lid!");
}

void TTNTempProcessor::UnlockLid() {
    if (!FInstrument || !FInstrument->GetHasLidLock()) return;
    CheckPoweredUp("LockLid");
    int attempts = 0, timeouts = 0;
    UpdateLidLockStatus();
    // Refusals and timeouts are counted separately. Three answers that still say locked end the
    // loop and raise below, while a third timeout rethrows its own exception.
    while (FLidIsLocked && attempts < 3) {
        try {
            // The fan has to stand still before each unlock command, so a further attempt waits
            // for it again.
            WaitForFanToStop();
            auto reply = Ask(45, TByteList{1}, true, 45, 5000);
            bool locked = false;
            DecodeLidLockPacket(reply.get(), locked);
            NotifyLidIsLocked(locked);
            if (locked) {
                ++attempts;
                ProcessorSleep(TNClock::Ms(250));
            }
        } catch (EReceiverTimeout&) {
            ++timeouts;
            // After a timeout the command may still have worked and only the answer been lost.
            // Asking for the state decides: if the lid is now unlocked, the loop ends normally.
            UpdateLidLockStatus();
            if (FLidIsLocked) {
                if (timeouts >= 3) throw;
                ProcessorSleep(TNClock::Ms(250));
            }
        }
    }
    if (FLidIsLocked) RaiseTN<EDallasProcessor>(9192, "Unable to unlock instrument lid!");
}

void TTNTempProcessor::ReadSerialNumbers(std::uint32_t& aMeter, std::uint32_t& aPhotometer) {
    CheckPoweredUp("GetFloMeterSerialNumber");
    auto reply = Ask(29, TByteList{0}, true, 29, 3000);
    DecodeSerialNumberProtocol(reply.get(), aMeter, aPhotometer);
}

void TTNTempProcessor::SetCyclingLED(bool aOn) {
    // On ser130S this LED belongs to the step processor, which has SetCyclingLEDPrim for it.
    if (FSeries == ser130S) throw Rtl::EAssertionFailed("The SetCyclingLED command has been moved to the STEP processor!");
    Tell(1, TByteList{1, std::uint8_t(aOn ? 1 : 0)}, true);
}

void TTNTempProcessor::SetRunLED(bool aOn) {
    if (FSeries == ser130S) throw Rtl::EAssertionFailed("The SetRunLED command has been moved to the STEP processor!");
    Tell(1, TByteList{0, std::uint8_t(aOn ? 1 : 0)}, true);
}

void TTNTempProcessor::StartConstantTempReadings(double aTemperature) {
    // Under the default rounding mode a half goes to the even neighbour, so 60.5 becomes 60 and
    // 61.5 becomes 62.
    const double rounded = std::nearbyint(aTemperature);
    // The negated form also refuses a NaN, which could not be converted to a byte in a defined
    // way.
    if (!(rounded >= 0 && rounded <= 255)) RangeError();
    Tell(16, TByteList{std::uint8_t(rounded)}, true);
}

void TTNTempProcessor::SwitchRunMode(bool aOn) { Tell(13, TByteList{std::uint8_t(aOn ? 1 : 0)}, true); }

void TTNTempProcessor::SetCapillarySize(TTNCapillarySize aSize) {
    if (FSeries < ser13) return;
    CheckPoweredUp("SetCapillarySize");
    Ask(28, TByteList{std::uint8_t(aSize)}, true, 28, 3000);
}

TByteList TTNTempProcessor::TemperatureParamData(TTNCapillarySize aSize) {
    TByteList data;
    const char* section = aSize == cs20 ? "TempParameter20" : aSize == cs100 ? "TempParameter100" : nullptr;
    if (!section) return data;
    for (const auto& entry : ReadIniSection(TNS4IniPath(), section)) {
        // The number is what follows the first five characters of the entry name, so a name ending
        // in 12 from the sixth character on gives 12.
        const std::int32_t number = Rtl::StrToInt(entry.Name.size() > 5 ? entry.Name.substr(5) : std::string());
        const std::int32_t value = Rtl::StrToInt(entry.Value);
        data.push_back(ByteOf(std::int64_t(number) + 32));
        std::uint8_t hi, lo;
        // Each entry adds three bytes: number 3 with value 500 becomes 35, 34 and 112. Values are
        // limited to 0 to 44099.
        EncodeBase210(value, hi, lo);
        data.push_back(hi);
        data.push_back(lo);
    }
    return data;
}

void TTNTempProcessor::SetTemperatureParams(TTNCapillarySize aSize) {
    if (FSeries < ser13) return;
    // The data is already offset by 32. For a size with no section of its own the list is empty
    // and the command is sent without data.
    Ask(10, TemperatureParamData(aSize), false, 10, 3000);
}

void TTNTempProcessor::InitCapillarySize() {
    if (auto carousel = FInstrument ? FInstrument->GetCarousel() : nullptr) SetCapillarySize(carousel->GetCapillarySize());
}

void TTNTempProcessor::InitTemperatureParams() {
    if (auto carousel = FInstrument ? FInstrument->GetCarousel() : nullptr)
        SetTemperatureParams(carousel->GetCapillarySize());
}

void TTNTempProcessor::LoadRunData(ITNSendProtocol* aProtocol) {
    CheckPoweredUp("LoadRunData");
    aProtocol->SetAddress(GetAddress());
    auto command = aProtocol->GetCommand();
    // Makes sure the frame carries the single command byte 8, whatever the caller put there. The
    // address is likewise set to this processor, so a frame built elsewhere cannot go to the other
    // one.
    if (command->GetDataSize() != 1 || command->GetAsCommandAtom() != 8) {
        command->Clear();
        command->Add(std::uint8_t(8));
    }
    GetCmdEnv()->SendProtocol(aProtocol, 200);
}

// ---- TTNPicProcessor

TTNPicProcessor::TTNPicProcessor(ITNInstrument* aInstrument, TTNSeries aSeries) : TTNMicroController(aInstrument) {
    FSeries = aSeries;
}

// The byte that switches the PIC on depends on the series; ToggleEnabled uses one fixed byte for
// switching off.
std::uint8_t TTNPicProcessor::EnableByte() const {
    switch (FSeries) {
    case ser13: return 0xDB;
    case serPT2:
    case ser130S: return 0xDC;
    default: return 0xD8;
    }
}

// Builds the pair of processors that matches the series and gives each the instrument and this
// PIC. It runs as a second step after construction, when CreatePicProcessor already holds a
// reference to the PIC.
void TTNPicProcessor::CreateDallasProcessors() {
    ITNPicProcessor* self = this;
    auto step = [&]() -> ITNStepProcessor* {
        switch (FSeries) {
        case ser11: return Rtl::New<TTN11StepProcessor>(FInstrument, self);
        case ser12: return Rtl::New<TTN12StepProcessor>(FInstrument, self);
        case ser13: return Rtl::New<TTN13StepProcessor>(FInstrument, self);
        case serPT2: return Rtl::New<TTNPT2StepProcessor>(FInstrument, self);
        case ser130S: return Rtl::New<TTN130SStepProcessor>(FInstrument, self);
        }
        return nullptr;
    }();
    auto temp = [&]() -> ITNTempProcessor* {
        switch (FSeries) {
        case ser11: return Rtl::New<TTN11TempProcessor>(FInstrument, self);
        case ser12: return Rtl::New<TTN12TempProcessor>(FInstrument, self);
        case ser13: return Rtl::New<TTN13TempProcessor>(FInstrument, self);
        case serPT2: return Rtl::New<TTNPT2TempProcessor>(FInstrument, self);
        case ser130S: return Rtl::New<TTN130STempProcessor>(FInstrument, self);
        }
        return nullptr;
    }();
    FStep = step;
    FTemp = temp;
}

void TTNPicProcessor::Finalize() {
    FinalizeController();
    // Each processor drops its pointer back to this PIC here, which ends the references running in
    // a circle between them.
    if (FStep) FStep->Finalize();
    if (FTemp) FTemp->Finalize();
}

TProcType TTNPicProcessor::GetActiveProc() {
    Intf<ITNBaseDallasProcessor> active = GetActiveProcessor();
    return active ? active->GetProcType() : ptPIC;
}

Intf<ITNBaseDallasProcessor> TTNPicProcessor::GetActiveProcessor() {
    std::lock_guard<std::mutex> lock(FLock);
    // The copy is made under the lock and is a counted reference, so the processor stays alive for
    // the caller even if another thread changes the active one.
    return FActiveProc;
}

void TTNPicProcessor::SetActiveProc(TProcType value) {
    if (value == ptSTEP)
        SetActiveProc(static_cast<ITNBaseDallasProcessor*>(FStep.get()));
    else if (value == ptTEMP)
        SetActiveProc(static_cast<ITNBaseDallasProcessor*>(FTemp.get()));
    else
        SetActiveProc(static_cast<ITNBaseDallasProcessor*>(nullptr));
}

// The field alone is guarded; the switch itself is serialised by the command environment, whose exchange lock is
// taken before the PIC is asked to switch (a lock of the PIC held across the switch would invert that order).
void TTNPicProcessor::SetActiveProc(ITNBaseDallasProcessor* aProc) {
    {
        std::lock_guard<std::mutex> lock(FLock);
        // Asking for the processor that is already active sends nothing. To force a new activation
        // the field has to be cleared first, as ForceReset does.
        if (aProc == FActiveProc.get()) return;
        // The field is set before the activation command, since SendPICActivateCmd asks for a
        // prompt and that is refused for a processor that is not active.
        FActiveProc = aProc;
    }
    if (!aProc) return;
    if (aProc != static_cast<ITNBaseDallasProcessor*>(FTemp.get()) &&
        aProc != static_cast<ITNBaseDallasProcessor*>(FStep.get()))
        RaiseTN<EDallasProcessor>(9198, "Internal error: attempted to make an unknown object the active processor!");
    aProc->SendPICActivateCmd();
}

void TTNPicProcessor::EnableStep(std::int32_t aDelay) {
    // An already active processor returns before the delay, so repeated calls cost no time.
    if (GetActiveProcessor().get() == static_cast<ITNBaseDallasProcessor*>(FStep.get())) return;
    if (aDelay > 0) ProcessorSleep(TNClock::Ms(aDelay));
    SetActiveProc(static_cast<ITNBaseDallasProcessor*>(FStep.get()));
}

void TTNPicProcessor::EnableTemp(std::int32_t aDelay) {
    if (GetActiveProcessor().get() == static_cast<ITNBaseDallasProcessor*>(FTemp.get())) return;
    if (aDelay > 0) ProcessorSleep(TNClock::Ms(aDelay));
    SetActiveProc(static_cast<ITNBaseDallasProcessor*>(FTemp.get()));
}

void TTNPicProcessor::ToggleEnabled(bool aOn) {
    const std::uint8_t b = aOn ? EnableByte() : 0x12;
    // ser11 gets the byte five times in one write, the other series once.
    GetCmdEnv()->Write(TByteList(std::size_t(FSeries == ser11 ? 5 : 1), b));
}

void TTNPicProcessor::SetEnabled(bool value) {
    if (value == FEnabled) return;
    ToggleEnabled(value);
    // The flag changes only after the write succeeded. A failed write therefore leaves the old
    // state, and the next call tries again.
    FEnabled = value;
}

void TTNPicProcessor::InitDallasProcs() {
    TByteList bytes;
    // Each code goes out five times, 30 bytes in all. Going by the codes set in the constructors,
    // the order is reset temperature, reset step, power up temperature, power up step, then both
    // resets again.
    for (std::uint8_t b : {23, 25, 22, 24, 23, 25}) bytes.insert(bytes.end(), 5, b);
    GetCmdEnv()->Write(bytes);
}

// Brings up the temperature processor first and the step processor second, leaving the step
// processor active. Any failure switches the PIC off again before the exception goes on, so there
// is no half-started state to use.
void TTNPicProcessor::StartUp(bool aLoadFirmware) {
    SetEnabled(true);
    try {
        if (FSeries == ser130S) {
            // For ser130S both startups share one error transaction, closed with false before an
            // exception leaves and with true at the end.
            auto transaction = CreateErrorTransaction(FInstrument, etrRaise, etrRaise, etrSilent, ethAll, true);
            try {
                EnableTemp(0);
                FTemp->Startup(aLoadFirmware);
                EnableStep(200);
                FStep->Startup(aLoadFirmware);
            } catch (...) {
                transaction->Commit(false);
                throw;
            }
            transaction->Commit(true);
        } else {
            EnableTemp(0);
            if (FSeries == ser11) ProcessorSleep(TNClock::Ms(1000));
            FTemp->Startup(aLoadFirmware);
            // The LED commands are sent while the temperature processor is still active, before
            // the switch below. They are left out for ser130S, where these two methods raise.
            FTemp->SetRunLED(true);
            FTemp->SetCyclingLED(false);
            EnableStep(200);
            FStep->Startup(aLoadFirmware);
        }
    } catch (...) {
        SetEnabled(false);
        throw;
    }
}

// Resets both processors and then switches the PIC off. ForceReset accepts only the active
// processor and then clears it, so each reset needs its own enable call in front.
void TTNPicProcessor::Reset() {
    if (FSeries == ser11) {
        EnableTemp(0);
        // ser11 is powered up before each reset, while the other series are reset directly after
        // being enabled.
        FTemp->PowerUp();
        FTemp->ForceReset();
        EnableStep(0);
        FStep->PowerUp();
        FStep->ForceReset();
    } else {
        SetEnabled(true);
        EnableTemp(0);
        FTemp->ForceReset();
        EnableStep(0);
        FStep->ForceReset();
    }
    SetActiveProc(static_cast<ITNBaseDallasProcessor*>(nullptr));
    SetEnabled(false);
}

namespace {
std::int32_t ItemCount(Rtl::IInterface* aList) {
    Intf<BaseModel::IEMList> list = Rtl::Supports<BaseModel::IEMList>(aList);
    // A list that does not offer IEMList counts as empty.
    return list ? list->GetCount() : 0;
}
Intf<BaseModel::IEMRunProgram> ProgramAt(ITNRunProgramList* aPrograms, std::int32_t aIndex) {
    Intf<BaseModel::IEMRunProgram> program = aPrograms->GetPrograms(aIndex);
    if (!program) throw Rtl::ERangeError("Range check error");
    return program;
}
} // namespace

// Sends the programs as numbered lines, one frame each: a header line for a program, then a line
// for each of its segments. Line numbers run on across programs. LoadRunData requires a
// temperature processor that is powered up, and a value that does not fit raises in mid-download,
// after the earlier lines have been sent.
void TTNPicProcessor::LoadRunProtocol(ITNRunProgramList* aPrograms) {
    auto env = GetCmdEnv();
    const std::int32_t programCount = ItemCount(aPrograms);
    // The total has to be known before the first frame, which carries it. Two programs with 1 and
    // 3 segments give 2 + 4 = 6 lines.
    std::int32_t lineCount = 0;
    for (std::int32_t p = 0; p < programCount; ++p)
        lineCount += ItemCount(ProgramAt(aPrograms, p)->GetSegments().get()) + 1;
    std::int32_t line = 0;
    for (std::int32_t p = 0; p < programCount; ++p) {
        Intf<BaseModel::IEMRunProgram> program = ProgramAt(aPrograms, p);
        Intf<BaseModel::IEMRunSegmentList> segments = program->GetSegments();
        const std::int32_t segmentCount = ItemCount(segments.get());
        {
            TByteList data{ByteOf(line + 32)};
            // Only the very first line has this extra byte, so it is ten bytes long and other
            // header lines are nine.
            if (line == 0) data.push_back(ByteOf(lineCount + 32));
            // The offset of 32 is added by hand, and ByteOf stops at 255, so line numbers, cycles
            // and segment counts can go up to 223.
            data.push_back(ByteOf(std::int64_t(program->GetCycles()) + 32));
            data.push_back(' ');
            data.push_back(ByteOf(std::int64_t(segmentCount) + 32));
            data.insert(data.end(), 5, ' ');
            auto frame = env->CreateSendProtocol(ProcAddresses[ptTEMP], 8);
            frame->GetProtocolData()->Add(data.data(), int(data.size()));
            FTemp->LoadRunData(frame.get());
            ++line;
        }
        for (std::int32_t s = 0; s < segmentCount; ++s) {
            Intf<BaseModel::IEMRunSegment> segment = segments->GetSegments(s);
            if (!segment) throw Rtl::ERangeError("Range check error");
            // A segment without an acquisition mode of its own downloads mode 0.
            Intf<DeviceModel::intATInstrument::IATRunSegment> at =
                Rtl::Supports<DeviceModel::intATInstrument::IATRunSegment>(segment);
            const std::int64_t mode = at ? static_cast<std::int64_t>(at->GetAcquisitionMode()) : 0;
            TByteList data{ByteOf(line + 32), ByteOf(std::int64_t(segment->GetTarget()) + 32)};
            std::uint8_t hi, lo;
            // The hold time takes two digits and may therefore reach 44099.
            EncodeBase210(segment->GetHold(), hi, lo);
            data.push_back(hi);
            data.push_back(lo);
            // The slope is sent in steps of 1/20: 4.4 becomes 88 + 32 = 120. Fast slopes are
            // capped and do not raise, so 20 would give 432 and is sent as 255.
            data.push_back(ByteOf(std::min<std::int64_t>(255, std::int64_t(std::nearbyint(segment->GetSlope() * 20)) + 32)));
            data.push_back(ByteOf(std::int64_t(segment->GetStepDelay()) + 32));
            data.push_back(ByteOf(std::int64_t(segment->GetTarget2()) + 32));
            // The step size is sent in tenths, so 0.5 becomes 5 + 32 = 37. Unlike the slope it is
            // not capped, and a value too large raises.
            data.push_back(ByteOf(std::int64_t(std::nearbyint(segment->GetStepSize() * 10)) + 32));
            // The mask keeps the low seven bits of the mode, so the byte stays between 32 and 159.
            data.push_back(ByteOf((mode & 0x7F) + 32));
            auto frame = env->CreateSendProtocol(ProcAddresses[ptTEMP], 8);
            frame->GetProtocolData()->Add(data.data(), int(data.size()));
            FTemp->LoadRunData(frame.get());
            ++line;
        }
    }
}

Intf<ITNPicProcessor> CreatePicProcessor(ITNInstrument* aInstrument, TTNSeries aSeries) {
    ITNPicProcessor* pic = nullptr;
    switch (aSeries) {
    case ser11: pic = Rtl::New<TTN11PicProcessor>(aInstrument); break;
    case ser12: pic = Rtl::New<TTN12PicProcessor>(aInstrument); break;
    case ser13: pic = Rtl::New<TTN13PicProcessor>(aInstrument); break;
    case serPT2: pic = Rtl::New<TTNPT2PicProcessor>(aInstrument); break;
    case ser130S: pic = Rtl::New<TTN130SPicProcessor>(aInstrument); break;
    }
    // The counted reference is taken before the processors are created, because they receive a
    // pointer to this PIC. Without it, a reference taken and released during their construction
    // could free the PIC.
    Intf<ITNPicProcessor> result(pic);
    result->CreateDallasProcessors();
    return result;
}

} // namespace TNModel
