/*
 * Runs the instrument's jobs, from self-tests, temperature adjustment and sample seeks to cycling
 * and live fluorescence reading, each as an activity that a thread object executes. The common
 * path creates a receiver filtered by FReturnCommands, lets SendCommands start the job and then
 * hands frame after frame to HandleProtocol until one ends it. FWaitForEndProtocol decides what an
 * error does: it leaves at once, or it is kept in FLastException while the loop waits for the
 * instrument to finish. Threads bind their handlers before the activity starts, and requests from
 * other threads are stored and carried out between frames.
 */
#include "instrument/carousel/impTNActivity.h"

#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNProtocolDispatch.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"

#include <algorithm>
#include <cstdio>
#include <thread>

namespace TNModel {

using namespace DeviceModel::intZDInstrument;
using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoFmt;
using Rtl::Intf;

namespace {

// Null when the framework is not installed or not available. Callers must test for it and either
// fall back to TNSilentError or skip the step.
Intf<BaseRuntime::IErrorHandler> FrameworkErrorHandler() {
    if (BaseRuntime::NelkoInstalled())
        if (auto nelko = BaseRuntime::Nelko()) return nelko->GetErrorHandler();
    return nullptr;
}

// The frame's data as text (each byte one character).
std::string DataText(ITNReturnProtocol* aProtocol) {
    // The text only decorates a log message, so a frame whose data cannot be read gives an empty
    // string instead of replacing the message with a new exception.
    try {
        if (Intf<DeviceModel::IIOPortCommand> data = aProtocol->GetProtocolData()) return data->GetAsString();
    } catch (const std::exception&) {
    }
    return std::string();
}

// Gives 0 for a frame without a command part, with an empty one, or with one that throws. No
// handler in this file has a case for 0, so such a frame ends up as not handled.
std::uint8_t CommandOf(ITNReturnProtocol* aProtocol) {
    try {
        if (Intf<DeviceModel::IIOPortCommand> part = aProtocol->GetCommand())
            if (part->GetDataSize() > 0) return part->GetData()[0];
    } catch (const std::exception&) {
    }
    return 0;
}

// The text is changed through a reference to the rethrown object, so whoever holds the same
// pointer sees the longer message. That relies on the rethrow giving the stored object and not a
// copy. Exceptions outside the Rtl family stay as they are.
void AppendTerminated(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (Rtl::Exception& x) {
        x.SetMessage(x.Message() + "\r\nSelf test terminated!");
    } catch (...) {
    }
}

} // namespace

// ---- TTNActivity

TTNActivity::TTNActivity(IEMInstrument* aInstrument) : TInstrActivity(aInstrument) {}

// An activity can be executed again, and a leftover error flag would switch off the lid checks and
// make the next run's first error look like a second one.
void TTNActivity::Execute() {
    FHasLastException = false;
    FLastException = nullptr;
    TInstrActivity::Execute();
}

TInstrActivityMethod TTNActivity::GetBeforeEachProtocol() {
    std::lock_guard<std::mutex> lock(FEventLock);
    return FBeforeEachProtocol;
}

void TTNActivity::SetBeforeEachProtocol(TInstrActivityMethod aValue) {
    std::lock_guard<std::mutex> lock(FEventLock);
    FBeforeEachProtocol = std::move(aValue);
}

Intf<ITNInstrument> TTNActivity::GetTNInstrument() {
    return Rtl::As<ITNInstrument>(Intf<Rtl::IInterface>(GetInstrument()));
}

// The receiver waits this scaled time, while the time-out message in ReceiveLoop quotes the
// unscaled FReturnTimeout.
std::int32_t TTNActivity::ScaledReturnTimeout() const { return TNClock::Ms(FReturnTimeout); }

// Setting null clears the flag as well, so pointer and flag agree. Setting the stored pointer
// again changes nothing.
void TTNActivity::SetLastException(std::exception_ptr e) {
    if (e == FLastException) return;
    FLastException = e;
    FHasLastException = e != nullptr;
}

// The instrument is told error 1001 before the exception is thrown, so its own error handling runs
// even when ReceiveLoop only stores the exception.
void TTNActivity::CheckLidClosed() {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    if (!instrument->GetLidIsOpen()) return;
    instrument->HandleProtocolError(1001, BaseRuntime::NelkoNow());
    throw ELidOpened(GetName());
}

// An instrument without a lid lock passes this check, since it has no lock state to lose.
void TTNActivity::CheckLidLocked() {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    if (instrument->GetHasLidLock() && !instrument->GetLidIsLocked()) ErrorLidWasUnlocked();
}

// Does not return normally, so code after a call runs only where the call was skipped, as in the
// handlers that test FHasLastException first.
void TTNActivity::ErrorLidWasUnlocked() {
    GetTNInstrument()->HandleProtocolError(1002, BaseRuntime::NelkoNow());
    throw ELidUnlocked("The instrument's lid was unlocked!", 9212, NelkoES_Warning);
}

// The handler is copied under the lock and called outside it. It may therefore replace itself
// through SetBeforeEachProtocol without blocking on FEventLock.
void TTNActivity::DoBeforeEachProtocol() {
    TInstrActivityMethod handler = GetBeforeEachProtocol();
    if (handler) handler(this);
}

// ReceiveLoop presets aHandled to true, so an override clears it only for commands it does not
// know. This base version knows none and lets every frame be logged.
void TTNActivity::HandleProtocol(ITNReturnProtocol*, bool& aFinished, bool& aHandled) {
    aFinished = false;
    aHandled = false;
}

// This transaction spans the whole activity and is closed in DoAfterEnd, while DoExecute opens a
// second one for single exchanges. Both must be told to keep silent about corrupt frames, or
// dropping them in ReceiveLoop would not be enough.
void TTNActivity::DoBeforeStart() {
    TInstrActivity::DoBeforeStart();
    FErrorTransaction =
        CreateErrorTransaction(GetTNInstrument().get(), FFatalResponse, FSeriousResponse, FWarningResponse, ethAll, true);
    if (FDropCorruptFrames)
        if (auto* transaction = dynamic_cast<TTNErrorTransaction*>(FErrorTransaction.get()))
            transaction->SetCorruptFrameResponse(etrSilent);
}

void TTNActivity::StopActivity() {
    if (Intf<ITNStepProcessor> step = GetTNInstrument()->GetStep()) step->ControlTemp(3);
}

void TTNActivity::DoCompleteAbort() {
    if (Intf<ITNTempProcessor> temp = GetTNInstrument()->GetTemp()) temp->UnlockLid();
}

// The lid is unlocked here after a normal end or an error. An abort without an error is left out,
// because DoCompleteAbort does its own unlocking.
void TTNActivity::DoAfterEnd(std::exception_ptr e) {
    try {
        if (FAtEndUnlockLid && (!GetAborted() || e))
            if (Intf<ITNTempProcessor> temp = GetTNInstrument()->GetTemp()) temp->UnlockLid();
        TInstrActivity::DoAfterEnd(e);
    } catch (...) {
        // When the unlock or the base class fails, the transaction is still closed as failed and
        // let go. An error from that commit is swallowed so that the first one reaches the caller.
        if (FErrorTransaction) {
            try {
                FErrorTransaction->Commit(false);
            } catch (...) {
            }
            FErrorTransaction = nullptr;
        }
        throw;
    }
    // The member is emptied before the commit, so a commit that throws leaves no finished
    // transaction behind for the next run. Such an error goes on to the caller.
    if (Intf<ITNErrorTransaction> transaction = FErrorTransaction) {
        FErrorTransaction = nullptr;
        transaction->Commit(!e);
    }
}

void TTNActivity::DoExecute() {
    // An abort that came in before the start means that nothing is sent, so nothing has to be
    // stopped either.
    if (GetAbortState() != aasNone) return;
    SetInProgressState(apsIncomplete);
    // Activities that expect no answer are done once the commands are out: they get no receiver,
    // no lid check and no time-out.
    if (!FReceiveReturnProtocols) {
        SendCommands();
        return;
    }
    Intf<ITNInstrument> instrument = GetTNInstrument();
    Intf<ITNProtocolDispatch> dispatch = instrument->GetProtocolDispatch();
    if (!dispatch) throw ENoInstrumentConnection("The instrument is not connected!", 9000, NelkoES_Warning);
    // The receiver exists before any command is sent, so an answer that follows at once already
    // has a taker. It is a raw pointer, and everything up to DestroyReceiver runs inside a try so
    // that it is given back on failure too.
    TProtocolReceiver* receiver = dispatch->CreateReceiver(GetName(), ScaledReturnTimeout(), FReturnCommands, true);
    Intf<ITNErrorTransaction> loop;
    std::exception_ptr failure;
    try {
        loop = CreateErrorTransaction(instrument.get(), FFatalResponse, FSeriousResponse, FWarningResponse, ethAll, false);
        // Errors waiting on another processor are only noted while the loop runs. They are fetched
        // at the end, once the receiver is gone.
        loop->SetRetrieveErrorOnOtherProcessor(false);
        loop->AddResponseOverride(164, etrSilent);
        if (FDropCorruptFrames)
            if (auto* transaction = dynamic_cast<TTNErrorTransaction*>(loop.get())) transaction->SetCorruptFrameResponse(etrSilent);
        try {
            // The total time-out in ReceiveLoop is measured from here, so sending the commands
            // counts towards it.
            Stopwatch()->Reset();
            Stopwatch()->Start();
            CheckLidClosed();
            // Sending the commands is one Start and Commit pair. ReceiveLoop then opens a new pair
            // for each turn, so an error is tied to the exchange in which it appeared.
            loop->Start();
            try {
                SendCommands();
            } catch (...) {
                loop->Commit(false);
                throw;
            }
            loop->Commit(true);
            ReceiveLoop(receiver, loop.get());
            // With FWaitForEndProtocol the loop ends normally even after an error. The kept
            // exception is raised here, after the instrument has finished or the wait was given
            // up.
            if (FHasLastException) std::rethrow_exception(FLastException);
        } catch (...) {
            // The first exception matters more than a failing commit, so whatever this commit
            // throws is dropped.
            try {
                loop->Commit(false);
            } catch (...) {
            }
            throw;
        }
        loop->Commit(true);
    } catch (...) {
        failure = std::current_exception();
    }
    dispatch->DestroyReceiver(receiver);
    // loop is still null when creating the transaction failed, hence the test. An error from the
    // other processor becomes the result only if nothing failed before it.
    if (loop && loop->GetGotErrorOnOtherProcessor()) {
        try {
            RetrieveOtherProcessorError(loop->GetOtherErrorOnProcessor());
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// One turn checks for an abort and an open lid, waits for a frame, passes it to HandleProtocol and
// commits. The inner catch closes the turn's transaction, and the outer one decides whether the
// loop goes on.
void TTNActivity::ReceiveLoop(TProtocolReceiver* aReceiver, ITNErrorTransaction* aLoop) {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    // Counts time-outs in a row, since each frame that arrives sets it back to 0.
    std::int32_t retries = 0;
    bool finished = false;
    while (!finished) {
        try {
            // LookForAbort stands first because it has to be called in every turn, also while the
            // end frame is awaited. In that case the abort does not leave the loop, and the
            // instrument's closing frame does.
            if (LookForAbort() && !FWaitForEndProtocol) {
                finished = true;
                continue;
            }
            // With an error already pending the lid is not checked, otherwise a lid that stays
            // open would raise again in every turn while the end frame is awaited.
            if (!FHasLastException) CheckLidClosed();
            aLoop->Start();
            try {
                DoBeforeEachProtocol();
                bool timedOut = false;
                Intf<ITNReturnProtocol> frame;
                try {
                    frame = aReceiver->WaitForFilteredProtocol(timedOut);
                } catch (const ETNCRC&) {
                    // A frame with a bad checksum is reported silently and its turn counts as
                    // good. The retry count stays as it was, because the instrument did answer,
                    // though unreadably.
                    if (!FDropCorruptFrames) throw;
                    TNSilentException(std::current_exception());
                    aLoop->Commit(true);
                    continue;
                }
                bool handled = true;
                if (timedOut || !frame) {
                    // FRetries counts the extra waits. The temperature adjustment with 3 retries
                    // of 5000 ms waits four times, so 20 s of silence pass before the error is
                    // raised.
                    if (retries < FRetries) {
                        ++retries;
                        aLoop->Commit(true);
                        continue;
                    }
                    // The instrument object learns of the lost connection before the exception
                    // leaves, independent of who catches it.
                    if (auto entity = Rtl::Supports<IEMInstrument>(instrument)) entity->UnableToCommunicate();
                    throw EDallasProcessor(NelkoFmt,
                                           "Timed out while waiting for instrument to return protocol (timeout = %f "
                                           "seconds, retries = %d)!\r\nPlease verify the instrument is properly "
                                           "connected.",
                                           {FReturnTimeout / 1000.0, retries}, 9210, NelkoES_Warning);
                }
                retries = 0;
                // An error while handling a frame that was not valid is blamed on the frame and
                // only reported silently, except for EKORALException, which passes in any case.
                // The flags keep what the handler had set before it threw, so a damaged end frame
                // can still end the loop.
                try {
                    HandleProtocol(frame.get(), finished, handled);
                } catch (const BaseStore::EKORALException&) {
                    throw;
                } catch (...) {
                    if (frame->GetQuality() == pqValid) throw;
                    TNSilentException(std::current_exception());
                }
                if (finished) {
                    SetInProgressState(apsComplete);
                    const TActivityAbortState abort = GetAbortState();
                    // A stop command goes out when the activity asks for one at its end, or when
                    // an abort was requested but not yet begun. An abort already initiated has
                    // sent its own stop, so nothing is repeated.
                    if (abort == aasNone) {
                        if (FAtEndSendStopCommand) StopActivity();
                    } else if (abort == aasRequested) {
                        StopActivity();
                    }
                } else {
                    // A total of 0 means no limit. The test runs only after a frame that did not
                    // end the activity; silence is covered by the retry count.
                    const std::uint32_t total = GetTotalTimeout();
                    if (total != 0 && Stopwatch()->GetElapsed() > total)
                        throw EDallasProcessor("The instrument timed out while performing activity (total time "
                                               "exceeded the max value)!\r\nPlease verify the instrument is properly "
                                               "connected.",
                                               9211, NelkoES_Warning);
                    // An unknown frame is written to the log and the activity goes on. Command
                    // 0x0A, for example, appears in the text as "10 0xa".
                    if (!handled) {
                        const std::uint8_t command = CommandOf(frame.get());
                        char text[64];
                        std::snprintf(text, sizeof text, "%d 0x%x", command, command);
                        const std::string message = GetName() +
                                                    ": received protocol from instrument, but don't know what to do "
                                                    "with it!\r\nCmd = " +
                                                    text + " (" + frame->GetCommandComment() +
                                                    "), Data = " + DataText(frame.get());
                        if (auto handler = FrameworkErrorHandler())
                            handler->SilentError(1374, NelkoES_Warning, message, 0);
                        else
                            TNSilentError(1374, message);
                    }
                }
            } catch (...) {
                try {
                    aLoop->Commit(false);
                } catch (...) {
                }
                throw;
            }
            // This commit lies inside the outer try, so an instrument error it raises is stored or
            // passed on like one from the handler.
            aLoop->Commit(true);
        } catch (...) {
            std::exception_ptr e = std::current_exception();
            // An error is already being kept, so this one is only reported silently and the first
            // stays the result. A protocol error lets the wait go on, while anything else ends it,
            // since the end frame may never come.
            if (FHasLastException) {
                bool protocolError = false;
                try {
                    std::rethrow_exception(e);
                } catch (const EProtocolError&) {
                    protocolError = true;
                } catch (...) {
                }
                if (!protocolError) finished = true;
                TNSilentException(e);
                continue;
            }
            // The first error is kept and the wait goes on. The framework gets the chance to save
            // details while the exception is the one being handled, which is why it is rethrown
            // just for that call.
            if (FWaitForEndProtocol) {
                SetLastException(e);
                if (auto handler = FrameworkErrorHandler()) {
                    try {
                        std::rethrow_exception(e);
                    } catch (...) {
                        handler->SaveCurrentExceptionInfo();
                    }
                }
            }
            // The instrument is told to stop unless the frame had already ended the activity, as
            // then there is nothing left to abort. If the stop itself fails, that is only reported
            // silently so that it does not hide the first error.
            if (!finished) {
                try {
                    InitiateAbort();
                } catch (...) {
                    TNSilentException(std::current_exception());
                }
                SetExceptionAbortDone(true);
            }
            // The flag is read again here because a handler may have cleared it just before
            // throwing. The lid case of the temperature adjustment uses that to leave at once.
            if (!FWaitForEndProtocol) std::rethrow_exception(e);
        }
    }
}

// Asking another processor can change which one is active, so the former choice is put back on
// success and on failure. Without this the next commands could go to the wrong processor. An error
// code of 0 is passed on but not logged.
void TTNActivity::RetrieveOtherProcessorError(TProcType aProcType) {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    Intf<ITNPicProcessor> pic = instrument->GetPic();
    if (!pic) return;
    const TProcType remembered = pic->GetActiveProc();
    Intf<ITNInstrumentError> error;
    try {
        error = instrument->RetrieveError(aProcType);
    } catch (...) {
        pic->SetActiveProc(remembered);
        throw;
    }
    pic->SetActiveProc(remembered);
    if (!error) return;
    instrument->HandleProtocolError(error->GetError(), BaseRuntime::NelkoNow());
    if (error->GetError() != 0) SilentInstrumentError(error.get());
}

// ---- TTNSingleActivityThread

TTNSingleActivityThread::TTNSingleActivityThread(bool aCreateSuspended, ITNInstrument* aInstrument,
                                                 ITNActivity* aActivity, const std::string& aName, bool aUnlockLidAtEnd)
    : TSingleActivityThread(aCreateSuspended, Rtl::Supports<IEMInstrument>(Intf<ITNInstrument>(aInstrument)).get(),
                            aActivity, aName) {
    // The thread's argument replaces the activity's own default, for instance the true that
    // TRTFActivity sets in its constructor.
    if (aActivity) aActivity->SetAtEndUnlockLid(aUnlockLidAtEnd);
}

Intf<ITNInstrument> TTNSingleActivityThread::GetTNInstrument() {
    return Rtl::As<ITNInstrument>(Intf<Rtl::IInterface>(GetInstrument()));
}

// ---- Self tests

TSelfTestActivity::TSelfTestActivity(IEMInstrument* aInstrument) : TTNActivity(aInstrument) {
    SetName("Self-test");
    FActivityType = tatSelfTest;
    // 0 switches off the total limit in ReceiveLoop, so a self-test may take as long as it needs
    // while frames or retries last.
    SetTotalTimeout(0);
    FReturnTimeout = 3000;
    FFatalResponse = etrRaise;
    FSeriousResponse = etrRaise;
    FWarningResponse = etrRaise;
    FWaitForEndProtocol = true;
}

// The note is added before the base class runs so that its AfterEnd handling already sees it. The
// base may raise the same exception or a new one, and the pointer comparison keeps the note from
// being added twice to the same object.
void TSelfTestActivity::DoAfterEnd(std::exception_ptr e) {
    if (e) AppendTerminated(e);
    try {
        TTNActivity::DoAfterEnd(e);
    } catch (...) {
        std::exception_ptr raised = std::current_exception();
        if (raised != e) AppendTerminated(raised);
        std::rethrow_exception(raised);
    }
}

TStepSelfTestActivity::TStepSelfTestActivity(IEMInstrument* aInstrument) : TSelfTestActivity(aInstrument) {
    SetName("STEP Self-test");
    // Only commands in this list get through the receiver's filter, so a new case in
    // HandleProtocol needs its command added here too.
    FReturnCommands = {0x28, 0x32, 0x37, 0x0A};
    // With the 3000 ms time-out this allows 31 waits, or 93 s without a frame.
    FRetries = 30;
}

TInstrActivityMethod TStepSelfTestActivity::GetOnSeekAborted() {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    return FOnSeekAborted;
}
TSampleSearchedMethod TStepSelfTestActivity::GetOnSampleSearched() {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    return FOnSampleSearched;
}
TTimeTemperatureMethod TStepSelfTestActivity::GetOnTemperature() {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    return FOnTemperature;
}
void TStepSelfTestActivity::SetOnSeekAborted(TInstrActivityMethod aValue) {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    FOnSeekAborted = std::move(aValue);
}
void TStepSelfTestActivity::SetOnSampleSearched(TSampleSearchedMethod aValue) {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    FOnSampleSearched = aValue;
}
void TStepSelfTestActivity::SetOnTemperature(TTimeTemperatureMethod aValue) {
    std::lock_guard<std::mutex> lock(FHandlerLock);
    FOnTemperature = aValue;
}

// The command that starts the test is also the one whose return ends it in HandleProtocol. The
// time starts again at 0 because the temperature frames carry only intervals.
void TStepSelfTestActivity::SendCommands() {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    instrument->GetCmdEnv()->SendProtocol(instrument->GetStep()->GetAddress(), 0x28, TByteList{}, true);
    FAccumulatedTime = 0;
}

void TStepSelfTestActivity::HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) {
    Intf<ITNStepProcessor> step = GetTNInstrument()->GetStep();
    switch (CommandOf(aProtocol)) {
    case 0x0A: {
        std::int32_t position = 0;
        bool found = false;
        step->DecodeSampleSearchResult(aProtocol, position, found);
        if (TSampleSearchedMethod handler = GetOnSampleSearched()) handler(this, position, found);
        break;
    }
    case 0x28: aFinished = true; break;
    case 0x32: {
        std::int32_t interval = 0;
        double temperature = 0;
        step->DecodeTemperatureProtocol(aProtocol, interval, temperature);
        // Frames bring the time since the previous one, so intervals of 2 and 3 are reported with
        // totals of 2 and 5.
        FAccumulatedTime += interval;
        if (TTimeTemperatureMethod handler = GetOnTemperature()) handler(this, FAccumulatedTime, interval, temperature);
        break;
    }
    // An aborted seek is passed to the handler but does not end the test; only command 0x28 does.
    case 0x37:
        if (TInstrActivityMethod handler = GetOnSeekAborted()) handler(this);
        break;
    default: aHandled = false; break;
    }
}

void TStepSelfTestActivity::DoInitiateAbort() {
    if (Intf<ITNStepProcessor> step = GetTNInstrument()->GetStep()) step->ControlTemp(3);
}

TTempSelfTestActivity::TTempSelfTestActivity(IEMInstrument* aInstrument) : TSelfTestActivity(aInstrument) {
    SetName("TEMP Self-test");
    FReturnCommands = {0x28};
    FRetries = 60;
}

void TTempSelfTestActivity::SendCommands() {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    instrument->GetCmdEnv()->SendProtocol(instrument->GetTemp()->GetAddress(), 0x28, TByteList{}, true);
}

void TTempSelfTestActivity::HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) {
    if (CommandOf(aProtocol) == 0x28)
        aFinished = true;
    else
        aHandled = false;
}

// This test runs on the TEMP processor, so its abort switches that one's run mode off instead of
// stopping the STEP temperature control.
void TTempSelfTestActivity::DoInitiateAbort() {
    if (Intf<ITNTempProcessor> temp = GetTNInstrument()->GetTemp()) temp->SwitchRunMode(false);
}

// ---- Threads

namespace {
// The reference taken here is gone after the statement. The returned pointer is good only while
// the caller keeps the instrument alive.
IEMInstrument* EntityOf(ITNInstrument* aInstrument) {
    return Rtl::Supports<IEMInstrument>(Intf<ITNInstrument>(aInstrument)).get();
}
} // namespace

TStepSelfTestThread::TStepSelfTestThread(bool aCreateSuspended, ITNInstrument* aInstrument, bool aUnlockLidAtEnd)
    : TTNSingleActivityThread(aCreateSuspended, aInstrument,
                              static_cast<ITNActivity*>(Rtl::New<TStepSelfTestActivity>(EntityOf(aInstrument))),
                              "STEP SelfTest", aUnlockLidAtEnd) {}

// The handlers are set before the base class runs the activity, so the first frame already finds
// them. They point at this thread object, which must outlive the activity's use of them.
void TStepSelfTestThread::DoExecute() {
    if (auto stage = Rtl::Supports<IStepSelfTestActivity>(GetActivity())) {
        stage->SetOnSampleSearched(TSampleSearchedMethod::Bind<&TStepSelfTestThread::HandleOnSampleSearched>(this));
        stage->SetOnTemperature(TTimeTemperatureMethod::Bind<&TStepSelfTestThread::HandleOnTemperature>(this));
        stage->SetOnSeekAborted([this](IInstrActivity* a) { HandleOnSeekAborted(a); });
    }
    TTNSingleActivityThread::DoExecute();
}

TTempSelfTestThread::TTempSelfTestThread(bool aCreateSuspended, ITNInstrument* aInstrument, bool aUnlockLidAtEnd)
    : TTNSingleActivityThread(aCreateSuspended, aInstrument,
                              static_cast<ITNActivity*>(Rtl::New<TTempSelfTestActivity>(EntityOf(aInstrument))),
                              "TEMP SelfTest", aUnlockLidAtEnd) {}

TSelfTestThread::TSelfTestThread(bool aCreateSuspended, ITNInstrument* aInstrument)
    : TActivityThread(aCreateSuspended, EntityOf(aInstrument), "SelfTest") {}

Intf<ITNInstrument> TSelfTestThread::GetTNInstrument() {
    return Rtl::As<ITNInstrument>(Intf<Rtl::IInterface>(GetInstrument()));
}

// The STEP test runs first and the TEMP test second, on the same thread. An exception from the
// first leaves the method, so the second is not started after a failure.
void TSelfTestThread::DoExecute() {
    TActivityThread::DoExecute();
    if (GetTNInstrument()->GetLidIsOpen()) throw ELidIsOpen("self-test");
    // Both stages share this wiring. The stage becomes the thread's current activity before it is
    // executed, and the abort flag is tested only afterwards, so a request made between the stages
    // is noticed although no activity was there to take it.
    auto bind = [this](ITNActivity* stage) {
        SetActivity(stage);
        stage->SetBeforeStart([this](IInstrActivity* a) { HandleBeforeStart(a); });
        stage->SetAfterEnd([this](IInstrActivity* a, std::exception_ptr e) { HandleAfterEnd(a, e); });
    };
    {
        // The raw pointer serves only for the setters missing from the common interface. The
        // reference in stage owns the object, and the block lets it go before the second test is
        // created.
        auto* object = Rtl::New<TStepSelfTestActivity>(GetInstrument());
        Intf<ITNActivity> stage(static_cast<ITNActivity*>(object));
        bind(stage.get());
        object->SetOnSampleSearched(TSampleSearchedMethod::Bind<&TSelfTestThread::HandleOnSampleSearched>(this));
        object->SetOnTemperature(TTimeTemperatureMethod::Bind<&TSelfTestThread::HandleOnTemperature>(this));
        object->SetOnSeekAborted([this](IInstrActivity* a) { HandleOnSeekAborted(a); });
        if (GetAbortRequested()) return;
        stage->Execute();
    }
    Intf<ITNActivity> stage(static_cast<ITNActivity*>(Rtl::New<TTempSelfTestActivity>(GetInstrument())));
    bind(stage.get());
    if (GetAbortRequested()) return;
    stage->Execute();
}

} // namespace TNModel

// ---- The activities of a run and of the fluorimeter

namespace TNModel {

namespace {

using DeviceModel::intZDInstrument::IEMInstrumentSubClass;
using DeviceModel::intZDInstrument::IInstrActivity;
using DeviceModel::intZDInstrument::TInstrActivityMethod;
using SteadyClock = std::chrono::steady_clock;

std::uint8_t FrameCommand(ITNReturnProtocol* aProtocol) {
    try {
        if (Intf<DeviceModel::IIOPortCommand> part = aProtocol->GetCommand())
            if (part->GetDataSize() > 0) return part->GetData()[0];
    } catch (const std::exception&) {
    }
    return 0;
}

// Unlike FrameCommand this lets exceptions through, since a result that cannot be read must not
// pass for an empty one. The bytes are copied, so they stay usable without the frame.
std::vector<std::uint8_t> FrameData(ITNReturnProtocol* aProtocol) {
    if (Intf<DeviceModel::IIOPortCommand> data = aProtocol->GetProtocolData())
        if (TIOCommandData bytes = data->GetCommandData()) return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
    return {};
}

// The sub-class version below 1.3 (the older instruments confirm and service requests differently).
bool VersionBelow13(IEMInstrument* aInstrument) {
    // Without a sub-class the instrument counts as old. The small margin keeps a version stored as
    // 1.2999999999999998 from being taken for less than 1.3.
    Intf<IEMInstrumentSubClass> sub = aInstrument ? aInstrument->GetSubClass() : nullptr;
    return !sub || sub->GetVersion() < 1.3 - 1e-9;
}

// 0 without a sub-class, which leaves arrays sized by it empty. Callers clamp the value because a
// negative one would turn into a huge size.
std::int32_t ChannelsOf(IEMInstrument* aInstrument) {
    Intf<IEMInstrumentSubClass> sub = aInstrument ? aInstrument->GetSubClass() : nullptr;
    return sub ? sub->GetChannels() : 0;
}

Intf<ITNInstrumentSubClass> FamilySubClass(IEMInstrument* aInstrument) {
    Intf<IEMInstrumentSubClass> sub = aInstrument ? aInstrument->GetSubClass() : nullptr;
    return sub ? Rtl::Supports<ITNInstrumentSubClass>(sub) : nullptr;
}

[[noreturn]] void RangeCheckError() { throw Rtl::ERangeError("Range check error"); }

// With the clock at 10 percent, Pause(500) sleeps 50 ms. It never sleeps less than 1 ms.
void Pause(std::int32_t aMs) { std::this_thread::sleep_for(std::chrono::milliseconds(TNClock::Ms(aMs))); }

} // namespace

std::int64_t TNWholeSeconds(SteadyClock::time_point aFrom, SteadyClock::time_point aTo) {
    const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(aTo - aFrom).count();
    return ms * 100 / TNClock::Percent() / 1000;
}

// ---- TAdjustTempActivity

TAdjustTempActivity::TAdjustTempActivity(IEMInstrument* aInstrument) : TTNActivity(aInstrument) {
    SetName("Temperature Adjustment");
    FActivityType = tatAdjustTemp;
    FReturnCommands = {0xF2, 0x2D};
    FReturnTimeout = 5000;
    FRetries = 3;
}

void TAdjustTempActivity::DoExecute() {
    FFirstReadingSet = false;
    FTemperatureSeen = false;
    FLidLockSeen = false;
    Intf<ITNInstrument> instrument = GetTNInstrument();
    FLidLockedAtStart = instrument->GetHasLidLock() && instrument->GetLidIsLocked();
    // Set anew for each run, because HandleProtocol clears it. From version 1.3 on, a lid that is
    // already locked will not be reported as newly locked, so there is no confirmation to wait
    // for. Older instruments confirm with their first temperature.
    FWaitForEndProtocol = VersionBelow13(GetInstrument()) || !FLidLockedAtStart;
    if (GetAbortState() != aasNone) return;
    Intf<ITNTempProcessor> temp = instrument->GetTemp();
    if (!temp) throw ENoInstrumentConnection("The instrument is not connected!", 9000, NelkoES_Warning);
    temp->InitCapillarySize();
    // The abort state is tested between the preparing exchanges, so an abort leaves before control
    // has started and needs no stop command.
    if (GetAbortState() != aasNone) return;
    temp->InitTemperatureParams();
    temp->ReadMeasurementParams();
    if (GetAbortState() != aasNone) return;
    try {
        TTNActivity::DoExecute();
    } catch (const ELidUnlocked&) {
        Pause(1000);
        throw;
    }
}

void TAdjustTempActivity::SendCommands() { GetTNInstrument()->GetTemp()->StartConstantTempReadings(FTargetTemp); }

// Abort and normal stop are the same here: the override below switches the TEMP run mode off,
// where the base class would address the STEP processor.
void TAdjustTempActivity::DoInitiateAbort() { StopActivity(); }

void TAdjustTempActivity::StopActivity() {
    if (Intf<ITNTempProcessor> temp = GetTNInstrument()->GetTemp()) temp->SwitchRunMode(false);
}

void TAdjustTempActivity::HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) {
    Intf<ITNTempProcessor> temp = GetTNInstrument()->GetTemp();
    switch (FrameCommand(aProtocol)) {
    case 0x29: break;
    case 0x2D: {
        bool locked = false;
        temp->DecodeLidLockPacket(aProtocol, locked);
        if (locked) {
            FLidLockSeen = true;
        } else {
            // The flag is cleared before the throw so that ReceiveLoop passes the error on at
            // once, since an unlocked lid will not bring the awaited confirmation.
            FWaitForEndProtocol = false;
            if (!FHasLastException) ErrorLidWasUnlocked();
        }
        break;
    }
    case 0xF2: {
        FTemperatureSeen = true;
        const double current = temp->DecodeTempMeasurement(aProtocol);
        FCurrentTemp = current;
        const double target = FTargetTemp;
        const auto now = SteadyClock::now();
        // With FEndWhenTargetReached set, a reading inside the band ends the activity, even the
        // first one. Otherwise the first reading starts the clock, and a reading after more than
        // 20 whole seconds ends it although the target was missed. Without the flag neither ends
        // it.
        if (InBand(target, current) && FEndWhenTargetReached) {
            aFinished = true;
        } else if (!FFirstReadingSet) {
            FFirstReadingSet = true;
            FFirstReadingTime = now;
        } else if (FEndWhenTargetReached && TNWholeSeconds(FFirstReadingTime, now) > 20) {
            aFinished = true;
        }
        if (TTemperatureMethod handler = FOnTemperature.Get()) handler(this, current, aFinished);
        break;
    }
    default: aHandled = false; break;
    }
    // The confirmation is the first temperature on older instruments and the lid lock frame on
    // newer ones. Once it is there, an initiated abort may finish, and later errors leave the loop
    // at once because waiting is no longer needed.
    const bool confirmed = VersionBelow13(GetInstrument()) ? FTemperatureSeen : FLidLockSeen;
    if (!aFinished && GetAbortState() == aasInitiated) aFinished = confirmed;
    if (!aFinished) FWaitForEndProtocol = FWaitForEndProtocol && !confirmed;
}

// ---- TSeekSamplesActivity

TSeekSamplesActivity::TSeekSamplesActivity(IEMInstrument* aInstrument) : TTNActivity(aInstrument) {
    SetName("Sample Seek");
    FActivityType = tatSeekSamples;
    // Half an hour for the whole seek, on top of the limit on silence that the derived classes set
    // through FReturnTimeout and FRetries.
    SetTotalTimeout(1800000);
    FReturnTimeout = 3000;
    FRetries = 10;
    FWaitForEndProtocol = true;
    InitFromInstrumentSubClass();
}

void TSeekSamplesActivity::InitFromInstrumentSubClass() {
    if (Intf<ITNInstrumentSubClass> sub = FamilySubClass(GetInstrument())) {
        FLEDMeasure = sub->GetDefLEDMeasure();
        FLEDWarmup = sub->GetDefLEDWarmup();
    }
}

void TSeekSamplesActivity::InitLED() { GetTNInstrument()->GetStep()->SetLED(FLEDWarmup, FLEDMeasure); }

void TSeekSamplesActivity::DoExecute() {
    FFoundCount = 0;
    FReturnCount = 0;
    FSeekAborted = false;
    FAccumulatedTime = 0;
    InitFromInstrumentSubClass();
    if (GetAbortState() != aasNone) {
        DoAbortBeforeExecute();
        return;
    }
    Intf<ITNInstrument> instrument = GetTNInstrument();
    Intf<ITNStepProcessor> step = instrument->GetStep();
    if (!step) throw ENoInstrumentConnection("The instrument is not connected!", 9000, NelkoES_Warning);
    // The lid is locked before the warm-up, whose CheckLidLocked raises as soon as it finds a lid
    // lock open. If FLockLidWhenStarting is off, the caller must have locked the lid already.
    if (FLockLidWhenStarting) instrument->GetTemp()->LockLid();
    instrument->GetPic()->EnableStep(200);
    if (FUpdateLED) step->SetLED(FLEDWarmup, FLEDMeasure);
    // From here on failures are held back, so that the LED is turned off before they leave the
    // method.
    std::exception_ptr failure;
    try {
        if (GetAbortState() == aasNone) {
            // The handler announces a heating period only if there is one; a warm LED goes
            // straight on to the seek.
            if (TStartLEDHeatingPeriodMethod start = FOnStartLEDHeatingPeriod.Get(); start && !step->GetLEDHeated())
                start(this, step->GetTimeToHeatLED(), step->GetElapsedLEDHeatTime());
            // The warm-up ends after 20 s even when the LED is not done heating.
            const auto begin = SteadyClock::now();
            const auto bound = std::chrono::milliseconds(TNClock::Ms(20000));
            while (!step->GetDoneLEDHeating() && GetAbortState() == aasNone && SteadyClock::now() - begin <= bound) {
                // Pause and bound run on the same clock, so there are about 40 rounds whatever the
                // scaling. The lid is checked in each because no frames are being read yet that
                // could report it, and Heartbeat is called although nothing else is exchanged.
                Pause(500);
                CheckLidLocked();
                CheckLidClosed();
                GetInstrument()->Heartbeat();
                if (TLEDHeatingMethod heating = FOnLEDHeatingUp.Get())
                    heating(this, step->GetTimeToHeatLED(), step->GetElapsedLEDHeatTime());
            }
            // The receive loop is not running during the warm-up, so nobody else would carry out
            // the abort. It is begun and completed here.
            if (GetAbortState() != aasNone) {
                InitiateAbort();
                CompleteAbort();
            } else {
                step->InitMoveConstantly();
                if (TInstrActivityMethod seeking = FOnStartSeeking.Get(); seeking && GetAbortState() == aasNone)
                    seeking(this);
                TTNActivity::DoExecute();
            }
        } else {
            InitiateAbort();
            CompleteAbort();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The LED goes off after success, abort and failure alike. TRTFActivity clears this flag for
    // its inner seek, because the LED must stay on for the readings that follow.
    if (FTurnOffLED) {
        try {
            step->TurnOffLED();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void TSeekSamplesActivity::SendCommands() { FAccumulatedTime = 0; }

void TSeekSamplesActivity::SendSeek(std::uint8_t aCommand, std::initializer_list<std::int32_t> aValues) {
    TByteList data;
    for (std::int32_t value : aValues) {
        // The range is checked before the cast, which would otherwise turn 256 into 0 and address
        // another sample. A bad value raises before anything is sent.
        if (value < 0 || value > 223) RangeCheckError();
        data.push_back(static_cast<std::uint8_t>(value));
    }
    Intf<ITNInstrument> instrument = GetTNInstrument();
    instrument->GetCmdEnv()->SendProtocol(instrument->GetStep()->GetAddress(), aCommand, data, true);
    // The qualified name picks the base version, which only resets the time. A virtual call would
    // reach the derived SendCommands, which calls SendSeek again without end.
    TSeekSamplesActivity::SendCommands();
}

// An abort that arrives before the seek begins still stops the temperature control the adjustment left running
// and unlocks the lid.
void TSeekSamplesActivity::DoAbortBeforeExecute() {
    InitiateAbort();
    CompleteAbort();
}

void TSeekSamplesActivity::DoInitiateAbort() {
    // Once the instrument has reported the seek as aborted there is nothing left to stop.
    if (FSeekAborted) return;
    if (Intf<ITNStepProcessor> step = GetTNInstrument()->GetStep()) step->ControlTemp(3);
}

// Handles the frames common to the seeks and never ends the activity. The derived classes
// recognise their own end command and pass the rest here.
void TSeekSamplesActivity::HandleProtocol(ITNReturnProtocol* aProtocol, bool&, bool& aHandled) {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    switch (FrameCommand(aProtocol)) {
    case 0x0A: {
        std::int32_t position = 0;
        bool found = false;
        instrument->GetStep()->DecodeSampleSearchResult(aProtocol, position, found);
        // The first counter takes every result and the second only positions with a sample, so 10
        // results with 4 hits leave 10 and 4.
        ++FReturnCount;
        if (found) ++FFoundCount;
        if (TSampleSearchedMethod handler = FOnSampleSearched.Get()) handler(this, position, found);
        break;
    }
    case 0x2D: {
        bool locked = false;
        instrument->GetTemp()->DecodeLidLockPacket(aProtocol, locked);
        // After a first error the unlocked lid is not raised again, so the wait for the end frame
        // can go on.
        if (!locked && !FHasLastException) ErrorLidWasUnlocked();
        break;
    }
    case 0x32: {
        std::int32_t interval = 0;
        double temperature = 0;
        instrument->GetStep()->DecodeTemperatureProtocol(aProtocol, interval, temperature);
        FAccumulatedTime += interval;
        if (TTimeTemperatureMethod handler = FOnTemperature.Get())
            handler(this, FAccumulatedTime, interval, temperature);
        break;
    }
    case 0x37:
        // Only noted and passed on: the end frame is still awaited, and the flag spares a later
        // abort its stop command.
        FSeekAborted = true;
        if (TInstrActivityMethod handler = FOnSeekAborted.Get()) handler(this);
        break;
    default: aHandled = false; break;
    }
}

TSingleSeekActivity::TSingleSeekActivity(IEMInstrument* aInstrument) : TSeekSamplesActivity(aInstrument) {
    FSeekType = sstSingle;
    FReturnCommands = {0x08, 0x0A, 0x37, 0x32, 0x2D};
    FReturnTimeout = 3000;
    // Replaces the 10 set by the base class. 34 waits of 3 s allow 102 s of silence.
    FRetries = 33;
}

void TSingleSeekActivity::SendCommands() { SendSeek(0x08, {FSampleNo.load(), FUseThreshold ? 1 : 0}); }

// The returned start command ends the seek. The flag is set before the handler is called, so an
// error in the handler does not make ReceiveLoop abort a seek that is already over.
void TSingleSeekActivity::HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) {
    if (FrameCommand(aProtocol) != 0x08) {
        TSeekSamplesActivity::HandleProtocol(aProtocol, aFinished, aHandled);
        return;
    }
    aFinished = true;
    if (TProtocolMethod handler = FOnStepperStatus.Get()) handler(this, aProtocol);
}

TSingleSeekMultiChActivity::TSingleSeekMultiChActivity(IEMInstrument* aInstrument) : TSeekSamplesActivity(aInstrument) {
    FSeekType = sstSingleMultiCh;
    FReturnCommands = {0x0B, 0x37, 0x32, 0x2D};
    // One answer covers all channels, so single waits are long: 11 of them at 60 s make 11
    // minutes.
    FReturnTimeout = 60000;
    FRetries = 10;
}

void TSingleSeekMultiChActivity::SendCommands() { SendSeek(0x0B, {FSampleNo.load()}); }

void TSingleSeekMultiChActivity::DoExecute() {
    FChannelsFound.clear();
    TSeekSamplesActivity::DoExecute();
}

void TSingleSeekMultiChActivity::HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) {
    switch (FrameCommand(aProtocol)) {
    case 0x0B: {
        // Set before decoding. If the frame was not valid and the decoder throws, ReceiveLoop
        // swallows the error, and the seek still ends instead of waiting for a second result.
        aFinished = true;
        std::int32_t position = 0;
        std::vector<bool> channels;
        GetTNInstrument()->GetStep()->DecodeAllWaveLengthSearchResult(aProtocol, position, channels);
        // A result shorter than the channels fails in the decoder; a position byte below the offset is as damaged.
        if (position < 0) RangeCheckError();
        FChannelsFound = channels;
        const bool found = std::find(channels.begin(), channels.end(), true) != channels.end();
        if (found) ++FFoundCount;
        if (TSampleSearchedMethod handler = FOnSampleSearched.Get()) handler(this, position, found);
        break;
    }
    case 0x32:
        TSeekSamplesActivity::HandleProtocol(aProtocol, aFinished, aHandled);
        // FReturnCount counts temperature frames in this class, as its filter lets no single
        // search results through. With 4 channels the fifth such frame ends the seek even without
        // a result.
        ++FReturnCount;
        if (ChannelsOf(GetInstrument()) < FReturnCount) aFinished = true;
        break;
    default: TSeekSamplesActivity::HandleProtocol(aProtocol, aFinished, aHandled); break;
    }
}

TCrossSeekActivity::TCrossSeekActivity(IEMInstrument* aInstrument) : TSeekSamplesActivity(aInstrument) {
    FSeekType = sstCrossSeek;
    FReturnCommands = {0x09, 0x0A, 0x37, 0x32, 0x2D};
    FReturnTimeout = 5000;
    FRetries = 10;
}

void TCrossSeekActivity::SendCommands() { SendSeek(0x09, {FSeekCount.load(), FUseThreshold ? 1 : 0}); }

// The first byte is the number of samples plus 0x20, and each following byte a position plus 0x20.
// The bytes 22 21 25 in hex give two samples at positions 1 and 5. Missing bytes or values below
// 0x20 raise a range error, while extra bytes at the end are ignored.
std::vector<std::uint8_t> TCrossSeekActivity::DecodeSeekResult(const std::vector<std::uint8_t>& aData) {
    if (aData.empty() || aData[0] < 0x20) RangeCheckError();
    const std::size_t count = aData[0] - 0x20u;
    if (aData.size() < count + 1) RangeCheckError();
    std::vector<std::uint8_t> positions(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (aData[i + 1] < 0x20) RangeCheckError();
        positions[i] = static_cast<std::uint8_t>(aData[i + 1] - 0x20);
    }
    return positions;
}

void TCrossSeekActivity::HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) {
    if (FrameCommand(aProtocol) != 0x09) {
        TSeekSamplesActivity::HandleProtocol(aProtocol, aFinished, aHandled);
        return;
    }
    aFinished = true;
    // The whole result is checked before the sample container changes: a damaged result keeps the old one.
    const std::vector<std::uint8_t> positions = DecodeSeekResult(FrameData(aProtocol));
    FFoundCount = static_cast<std::int32_t>(positions.size());
    // The count is set before the entries 0 to n-1 are filled. The container is optional, and the
    // report below goes out without it too.
    if (Intf<DeviceModel::intZDInstrument::IEMSampleContainer> container = GetInstrument()->GetSampleContainer()) {
        container->SetSampleCount(FFoundCount);
        for (std::size_t i = 0; i < positions.size(); ++i)
            container->SetFilledPositions(static_cast<std::int32_t>(i), positions[i]);
    }
    if (TSeekReportMethod handler = FOnSeekReport.Get()) handler(this, positions);
}

// ---- TCyclingActivity

TCyclingActivity::TCyclingActivity(IEMInstrument* aInstrument) : TTNActivity(aInstrument) {
    SetName("Cycling");
    FActivityType = tatCycling;
    // This list has to match the cases in HandleProtocol, since a command missing here never
    // reaches them.
    FReturnCommands = {0x08, 0x1D, 0x32, 0x33, 0x34, 0x35, 0xFD, 0xFE, 0xFF, 0x2D};
    FReturnTimeout = 10000;
    FWaitForEndProtocol = true;
    // One unreadable frame must not cost a whole run, so such frames are dropped. For the same
    // reason only fatal instrument errors are raised, while warnings and serious ones stay silent.
    FDropCorruptFrames = true;
    FWarningResponse = etrSilent;
    FSeriousResponse = etrSilent;
    FFatalResponse = etrRaise;
}

// The name and the ID can be read and set from other threads during a run, so they are copied
// under a lock of their own instead of handing out references.
std::string TCyclingActivity::GetExperimentID() {
    std::lock_guard<std::mutex> lock(FTextLock);
    return FExperimentID;
}
std::string TCyclingActivity::GetExperimentName() {
    std::lock_guard<std::mutex> lock(FTextLock);
    return FExperimentName;
}
void TCyclingActivity::SetExperimentID(const std::string& aValue) {
    std::lock_guard<std::mutex> lock(FTextLock);
    FExperimentID = aValue;
}
void TCyclingActivity::SetExperimentName(const std::string& aValue) {
    std::lock_guard<std::mutex> lock(FTextLock);
    FExperimentName = aValue;
}
Intf<ITNRunProgramList> TCyclingActivity::GetRunPrograms() {
    std::lock_guard<std::mutex> lock(FProgramsLock);
    return FRunPrograms;
}
void TCyclingActivity::SetRunPrograms(ITNRunProgramList* aValue) {
    std::lock_guard<std::mutex> lock(FProgramsLock);
    FRunPrograms = aValue;
}

// Only stores the request; the run's own thread carries it out between frames. The current program
// number is stored with it, so a request that is picked up after the next program began can be
// refused. During an abort it is ignored without an error.
void TCyclingActivity::AddAdditionalCycles(std::int32_t aCycles) {
    if (GetAbortState() != aasNone) return;
    if (aCycles != 10) throw Rtl::EAssertionFailed("This version of the Run can only add 10 cycles at a time!");
    std::unique_lock lock(FSync);
    FAdditionalCyclesProgramNo = FProgramNo;
    FAdditionalCyclesCount = aCycles;
}

// A count above 0 is a request still waiting. After it was taken up the count is 0, and the
// program number tells the outcome: a request for program 2 ends as 2 when accepted and as -1 when
// the run had moved on. The answer means something only after a request.
void TCyclingActivity::GetAdditionalCyclesInfo(bool& aAccepted, std::int32_t& aProgramNo) {
    std::shared_lock lock(FSync);
    aAccepted = FAdditionalCyclesCount == 0 && FAdditionalCyclesProgramNo != -1;
    aProgramNo = FAdditionalCyclesProgramNo;
}

// Asks every 100 ms for at most 5 s of real time, not scaled by the clock, and stops early when
// the activity is over. A refusal does not end the wait early; it shows as false with program
// number -1. It blocks, so it must not be called on the run's own thread, which does the
// accepting.
bool TCyclingActivity::AddAdditionalCyclesAndWait(std::int32_t aCycles, std::int32_t& aProgramNo) {
    AddAdditionalCycles(aCycles);
    const auto start = SteadyClock::now();
    bool accepted = false;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        GetAdditionalCyclesInfo(accepted, aProgramNo);
        if (accepted || SteadyClock::now() - start > std::chrono::milliseconds(5000) || GetState() > amsInProgress)
            break;
    }
    return accepted;
}

// Leaves a flag for LookForEndProgram, so the command is sent by the thread that talks to the
// instrument anyway. Several requests before the next check count as one.
void TCyclingActivity::EndProgram() {
    if (GetAbortState() != aasNone) return;
    std::unique_lock lock(FSync);
    FEndProgramRequested = true;
}

bool TCyclingActivity::Version13OrLater() { return !VersionBelow13(GetInstrument()); }

bool TCyclingActivity::LidReleased() {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    return instrument->GetHasLidLock() && !instrument->GetLidIsLocked();
}

void TCyclingActivity::DoExecute() {
    std::exception_ptr failure;
    Intf<ITNInstrument> instrument = GetTNInstrument();
    try {
        Intf<ITNRunProgramList> programs = GetRunPrograms();
        if (!programs)
            throw EInstrument("Internal error: unable to execute cycling activity. The RunPrograms property was not "
                              "assigned!",
                              9213, NelkoES_Warning);
        // The clamp keeps a negative channel count from becoming a huge size. The arrays are sized
        // before the run because the decoders get them as they are for each measurement.
        const std::size_t channels = static_cast<std::size_t>(std::max(0, ChannelsOf(GetInstrument())));
        FCalibratedGains.assign(channels, 0);
        FStandardGains.assign(channels, 0);
        FFluors.assign(channels, 0.0);
        FGains.assign(channels, 0.0);
        FCalibrationValuesReceived = false;
        {
            // Requests left from an earlier run are cleared in one locked step, so no other thread
            // sees half of the change.
            std::unique_lock lock(FSync);
            FAdditionalCyclesProgramNo = 0;
            FAdditionalCyclesCount = 0;
            FEndProgramRequested = false;
        }
        // The first program frame raises this to 0, so programs are numbered from 0.
        FProgramNo = -1;
        FAccumulatedTime = 0;
        FNeedsCalibrationValues = instrument->GetStep()->GetNeedsCalibrationValues();
        if (GetAbortState() == aasNone) instrument->PrepareForCycling(0, 0);
        if (GetAbortState() == aasNone) {
            // Loading the run has a transaction of its own, closed before the run starts. An error
            // in the loading is therefore raised here, and the instrument is never started with a
            // half-loaded protocol.
            Intf<ITNErrorTransaction> transaction =
                CreateErrorTransaction(instrument.get(), FFatalResponse, FSeriousResponse, FWarningResponse, ethAll, true);
            try {
                instrument->LoadRunProtocol(programs.get());
            } catch (...) {
                transaction->Commit(false);
                throw;
            }
            transaction->Commit(true);
            TTNActivity::DoExecute();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // The LED is turned off on every way out, and a failure in doing so counts only if nothing
    // failed before.
    if (FTurnOffLED) {
        try {
            if (Intf<ITNStepProcessor> step = instrument->GetStep()) step->TurnOffLED();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    // Statistics are asked for only after a run that neither failed nor was aborted.
    if (GetAbortState() == aasNone) instrument->QueryStatistics();
}

void TCyclingActivity::SendCommands() { GetTNInstrument()->StartRun(); }

void TCyclingActivity::DoInitiateAbort() {
    if (Intf<ITNStepProcessor> step = GetTNInstrument()->GetStep()) step->ControlTemp(3);
}

// Before version 1.3 waiting requests are served ahead of any frame. Newer instruments get them
// only at the end of a measuring cycle, in the 0x34 case. A pending error or an abort holds them
// back.
void TCyclingActivity::DoBeforeEachProtocol() {
    TTNActivity::DoBeforeEachProtocol();
    if (GetState() == amsInProgress && !Version13OrLater() && !FHasLastException && GetAbortState() == aasNone) {
        LookForAdditionalCycles();
        LookForEndProgram();
    }
}

// FSync stays locked while the command is sent and the handler runs. A handler that calls
// AddAdditionalCycles, GetAdditionalCyclesInfo or EndProgram on this thread would therefore block
// on itself.
void TCyclingActivity::LookForAdditionalCycles() {
    if (GetAbortState() != aasNone) return;
    std::unique_lock lock(FSync);
    if (FAdditionalCyclesCount <= 0) return;
    const std::int32_t count = FAdditionalCyclesCount;
    // Cleared before the command goes out, so a command that fails is not sent again with the next
    // frame.
    FAdditionalCyclesCount = 0;
    // The cycles belong to the program that was running when they were requested. If the run has
    // moved on they are refused, and -1 tells that to the handler and to GetAdditionalCyclesInfo.
    if (FProgramNo == FAdditionalCyclesProgramNo)
        GetTNInstrument()->Add10MoreCycles();
    else
        FAdditionalCyclesProgramNo = -1;
    if (TAdditionalCyclesMethod handler = FOnAdditionalCycles.Get())
        handler(this, FAdditionalCyclesProgramNo == -1, FAdditionalCyclesProgramNo, count);
}

// Follows the same pattern as the extra cycles: the flag is cleared first, and the lock is held
// through command and handler.
void TCyclingActivity::LookForEndProgram() {
    if (GetAbortState() != aasNone) return;
    std::unique_lock lock(FSync);
    if (!FEndProgramRequested) return;
    FEndProgramRequested = false;
    GetTNInstrument()->GetStep()->EndProgram();
    if (TEndProgramMethod handler = FOnEndProgram.Get()) handler(this, FProgramNo);
}

void TCyclingActivity::HandleProtocol(ITNReturnProtocol* aProtocol, bool& aFinished, bool& aHandled) {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    Intf<ITNStepProcessor> step = instrument->GetStep();
    switch (FrameCommand(aProtocol)) {
    case 0x08:
        if (TProtocolMethod handler = FOnStepperStatus.Get()) handler(this, aProtocol);
        break;
    case 0x1D:
        // Decoded only when somebody listens, so without a handler a damaged serial number frame
        // cannot disturb the run.
        if (TSerialNumbersMethod handler = FOnSerialNumbers.Get()) {
            std::uint32_t meter = 0, photometer = 0;
            step->DecodeSerialNumberProtocol(aProtocol, meter, photometer);
            handler(this, meter, photometer);
        }
        break;
    case 0x29: break;
    case 0x2D: {
        bool locked = false;
        instrument->GetTemp()->DecodeLidLockPacket(aProtocol, locked);
        if (!locked && !FHasLastException) ErrorLidWasUnlocked();
        break;
    }
    case 0x32: {
        // Readings with the lid lock open or from flawed frames are skipped whole. Their interval
        // is not added either, so the run's total time leaves them out.
        if (LidReleased() || aProtocol->GetQuality() != pqValid) break;
        std::int32_t interval = 0;
        double temperature = 0;
        step->DecodeTemperatureProtocol(aProtocol, interval, temperature);
        FAccumulatedTime += interval;
        if (TTimeTemperatureMethod handler = FOnTemperature.Get())
            handler(this, FAccumulatedTime, interval, temperature);
        break;
    }
    case 0x33: HandleSampleMeasurement(aProtocol); break;
    case 0x34:
        if (Version13OrLater()) {
            LookForAdditionalCycles();
            LookForEndProgram();
        }
        if (TProtocolMethod handler = FOnEndMeasuringCycle.Get()) handler(this, aProtocol);
        break;
    case 0x35:
        // The flag is set only after the decoding succeeded, since HandleSampleMeasurement takes
        // it as proof that both gain arrays are filled.
        step->DecodeCalibrationValues(aProtocol, FCalibratedGains, FStandardGains);
        FCalibrationValuesReceived = true;
        if (TCalibrationMethod handler = FOnCalibrationValues.Get()) handler(this, FCalibratedGains, FStandardGains);
        break;
    case 0xFD:
        // Frames carry no program number, so it is counted here. Segment and cycle go back to 0
        // until the next 0xFF frame brings new ones.
        ++FProgramNo;
        FSegmentNo = 0;
        FCycleNo = 0;
        if (TNextProgramMethod handler = FOnNextProgram.Get()) handler(this, FProgramNo, FSegmentNo, FCycleNo);
        break;
    case 0xFE:
        // Set before the handler runs, so an error in the handler does not make ReceiveLoop send
        // an abort to a run that has ended.
        aFinished = true;
        if (TInstrActivityMethod handler = FOnEndRun.Get()) handler(this);
        break;
    case 0xFF: {
        std::int32_t segment = 0, cycle = 0;
        // Decoded into locals first: if the decoder throws, the last good segment and cycle stay
        // in place for the measurements that follow.
        step->DecodeNextSegmentProtocol(aProtocol, segment, cycle);
        FSegmentNo = segment;
        FCycleNo = cycle;
        if (TNextSegmentMethod handler = FOnNextSegment.Get()) handler(this, FProgramNo, FSegmentNo, FCycleNo);
        break;
    }
    default: aHandled = false; break;
    }
}

// Turns one measurement frame into a call of the handler. Measurements are skipped while the lid
// lock is open, and they raise when the instrument needs calibration values that have not arrived,
// because no correct value could be worked out.
void TCyclingActivity::HandleSampleMeasurement(ITNReturnProtocol* aProtocol) {
    if (LidReleased()) return;
    if (FNeedsCalibrationValues && !FCalibrationValuesReceived)
        throw ENoCalibrationValues("Received sample measurement protocol before the calibration value protocol was "
                                   "received (calibration data is required, but not available yet)!",
                                   9214, NelkoES_Warning);
    Intf<ITNInstrument> instrument = GetTNInstrument();
    // The -1 shows in the catch below whether the decoder got as far as the sample number before
    // it threw.
    std::int32_t sample = -1, interval = 0;
    double temperature = 0;
    try {
        instrument->GetStep()->DecodeSampleMeasurement(aProtocol, sample, temperature, interval, FFluors, FGains,
                                                        FStandardGains, FCalibratedGains);
    } catch (...) {
        if (aProtocol->GetQuality() != pqError) throw;
        // The instrument flagged this measurement: it is reported with its error code and no values.
        std::int32_t positions = 32;
        // Without a carousel 32 positions are assumed. The sample number comes from a frame known
        // to be flawed, so with 36 positions 35 is reported and 36 is dropped. The time is not
        // advanced, and the interval is given as 0.
        if (Intf<ITNCarousel> carousel = instrument->GetCarousel()) positions = std::min(255, carousel->GetPositionCount());
        if (TSampleMeasurementMethod handler = FOnSampleMeasurement.Get(); handler && sample >= 0 && sample < positions)
            handler(this, FProgramNo, FSegmentNo, FCycleNo, sample, FAccumulatedTime, 0, aProtocol->GetErrorCode(), 0.0,
                    FFluors, FGains);
        return;
    }
    // Advanced before the call, so the handler gets the time at this measurement and not at the
    // one before.
    FAccumulatedTime += interval;
    if (TSampleMeasurementMethod handler = FOnSampleMeasurement.Get())
        handler(this, FProgramNo, FSegmentNo, FCycleNo, sample, FAccumulatedTime, interval, aProtocol->GetErrorCode(),
                temperature, FFluors, FGains);
}

// ---- TRTFActivity

TRTFActivity::TRTFActivity(IEMInstrument* aInstrument) : TTNActivity(aInstrument) {
    SetName("Real-time Fluorimeter");
    FActivityType = tatRTF;
    FReturnCommands = {0x32, 0x36, 0x2D};
    FReturnTimeout = 10000;
    // There is no end frame in this mode: HandleProtocol never ends it, so it runs until an abort
    // or an error, and an error leaves at once.
    FWaitForEndProtocol = false;
    FAtEndSendStopCommand = true;
    FAtEndUnlockLid = true;
    InitFromInstrumentSubClass();
    auto* adjust = Rtl::New<TAdjustTempActivity>(aInstrument);
    FAdjustTempActivity = Intf<IAdjustTempActivity>(static_cast<IAdjustTempActivity*>(adjust));
    // Both inner activities run inside this one, so they are not main activities and must leave
    // the lid alone; this activity unlocks it at its own end.
    FAdjustTempActivity->SetRunAsMainActivity(false);
    FAdjustTempActivity->SetAtEndUnlockLid(false);
    FAdjustTempActivity->SetAtEndSendStopCommand(false);
    auto* seek = Rtl::New<TSingleSeekActivity>(aInstrument);
    FSeekActivity = Intf<ISingleSeekActivity>(static_cast<ISingleSeekActivity*>(seek));
    FSeekActivity->SetRunAsMainActivity(false);
    FSeekActivity->SetUseThreshold(true);
    // The LED belongs to the outer activity, which sets it in UpdateLED and turns it off at the
    // end. An inner seek that switched it would spoil the readings after each change of sample.
    FSeekActivity->SetUpdateLED(false);
    FSeekActivity->SetTurnOffLED(false);
    FSeekActivity->SetAtEndUnlockLid(false);
}

void TRTFActivity::InitFromInstrumentSubClass() {
    Intf<ITNInstrumentSubClass> sub = FamilySubClass(GetInstrument());
    if (!sub) return;
    const std::size_t channels = static_cast<std::size_t>(std::max(0, ChannelsOf(GetInstrument())));
    {
        std::lock_guard<std::mutex> lock(FGainLock);
        // resize keeps the values already there and fills only new channels with 0, so gains set
        // before the start survive the call in DoExecute.
        FFluors.resize(channels, 0.0);
        FTargetGains.resize(channels, 0);
        FCurrentGains.resize(channels, 0);
    }
    FCurrentLEDPower = VersionBelow13(GetInstrument()) ? sub->GetDefLEDMeasure() : 1;
    FTargetLEDPower = FCurrentLEDPower.load();
}

// The empty thread id stands for not running, which DoExecute restores at its end.
bool TRTFActivity::OnOwnThreadOrIdle() {
    const std::thread::id running = FExecutingThread;
    return running == std::thread::id() || running == std::this_thread::get_id();
}

// The first test releases FGainLock before InitFromInstrumentSubClass is called, since that takes
// the same lock and would block on it. Negative indexes fail both tests. Callers lock again for
// the access itself.
void TRTFActivity::RangeCheck(std::int32_t aIndex) {
    {
        std::lock_guard<std::mutex> lock(FGainLock);
        if (aIndex >= 0 && static_cast<std::size_t>(aIndex) < FTargetGains.size()) return;
    }
    // Sizing the arrays belongs to the activity's own thread (or the time before it runs); another thread asking
    // beyond the channels is refused instead of resizing the arrays under the running activity.
    if (!OnOwnThreadOrIdle()) RangeCheckError();
    InitFromInstrumentSubClass();
    std::lock_guard<std::mutex> lock(FGainLock);
    if (aIndex < 0 || static_cast<std::size_t>(aIndex) >= FTargetGains.size()) RangeCheckError();
}

std::int32_t TRTFActivity::GetTargetGains(std::int32_t aIndex) {
    RangeCheck(aIndex);
    std::lock_guard<std::mutex> lock(FGainLock);
    return FTargetGains[static_cast<std::size_t>(aIndex)];
}

std::int32_t TRTFActivity::GetCurrentGains(std::int32_t aIndex) {
    RangeCheck(aIndex);
    std::lock_guard<std::mutex> lock(FGainLock);
    return FCurrentGains[static_cast<std::size_t>(aIndex)];
}

void TRTFActivity::SetTargetGains(std::int32_t aIndex, std::int32_t aValue) {
    RangeCheck(aIndex);
    std::lock_guard<std::mutex> lock(FGainLock);
    FTargetGains[static_cast<std::size_t>(aIndex)] = aValue;
}

Intf<BaseModel::IDetectionFormat> TRTFActivity::GetDetectionFormat() {
    std::lock_guard<std::mutex> lock(FFormatLock);
    return FDetectionFormat;
}

void TRTFActivity::SetDetectionFormat(BaseModel::IDetectionFormat* aValue) {
    std::lock_guard<std::mutex> lock(FFormatLock);
    if (FDetectionFormat.get() != aValue) FDetectionFormat = aValue;
}

// The own state is set first, so DoExecute will not go on to its next stage. The request is then
// passed to the inner activity that is running, because the outer receive loop does not look for
// aborts meanwhile.
void TRTFActivity::RequestAbort() {
    TTNActivity::RequestAbort();
    if (FAdjustTempActivity->GetIsActive()) {
        FAdjustTempActivity->RequestAbort();
        return;
    }
    if (FSeekActivity->GetIsActive()) FSeekActivity->RequestAbort();
}

// Brings the temperature to its target, moves to the first sample, sets LED and gains and then
// reads until stopped. Each stage starts only if no abort has come in.
void TRTFActivity::DoExecute() {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    // Marks this thread as the one allowed to resize the gain arrays in RangeCheck.
    FExecutingThread = std::this_thread::get_id();
    Intf<ITNErrorTransaction> transaction =
        CreateErrorTransaction(instrument.get(), etrRaise, etrRaise, etrSilent, ethAll, true);
    std::exception_ptr failure;
    try {
        InitFromInstrumentSubClass();
        FAccumulatedTime = 0;
        FSeekActivity->SetUpdateLED(false);
        FAdjustTempActivity->SetTargetTemp(FTargetTemp);
        FAdjustTempActivity->SetEndWhenTargetReached(true);
        Intf<ITNProtocolDispatch> dispatch = instrument->GetProtocolDispatch();
        if (!dispatch) throw ENoInstrumentConnection("The instrument is not connected!", 9000, NelkoES_Warning);
        // Temperature readings go on after the adjustment has ended, but this activity's filter
        // does not take them. The dispatcher is told to ignore them, and this must be undone at
        // the end or they would stay ignored for later activities.
        dispatch->AddIgnoredUnhandledProtocol(0xF2);
        try {
            if (GetAbortState() == aasNone) {
                FAdjustTempActivity->Execute();
                FCurrentTemp = FTargetTemp.load();
                UpdateSample();
                if (GetAbortState() == aasNone) {
                    UpdateLED();
                    UpdateGains();
                    TTNActivity::DoExecute();
                }
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // Runs after success and failure alike. An error here becomes the result only if the
        // measurement itself went well.
        try {
            dispatch->RemoveIgnoredUnhandledProtocol(0xF2);
            if (FTurnOffLED) instrument->GetStep()->TurnOffLED();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    FExecutingThread = std::thread::id();
    // The transaction opened at the top is closed exactly once, here as failed or below as good. A
    // failing commit must not replace the real cause.
    if (failure) {
        try {
            transaction->Commit(false);
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    transaction->Commit(true);
}

void TRTFActivity::SendCommands() { GetTNInstrument()->SetCalibrationMode(true); }

// Takes back what SendCommands switched on before the temperature control is stopped and the STEP
// processor is sent home.
void TRTFActivity::StopActivity() {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    instrument->SetCalibrationMode(false);
    Intf<ITNStepProcessor> step = instrument->GetStep();
    step->ControlTemp(3);
    step->ActivateHome(2);
}

void TRTFActivity::DoBeforeEachProtocol() {
    TTNActivity::DoBeforeEachProtocol();
    CheckAllTargetValues();
}

// Other threads only change the target values; this thread compares them with what was last sent
// and sends the differences. A change thus takes effect before the next frame is awaited, and the
// setters never talk to the instrument.
void TRTFActivity::CheckAllTargetValues() {
    if (FTargetTemp.load() != FCurrentTemp.load()) UpdateTemperature();
    if (FTargetLEDPower.load() != FCurrentLEDPower.load()) UpdateLED();
    bool gainsDiffer = false;
    {
        std::lock_guard<std::mutex> lock(FGainLock);
        gainsDiffer = FTargetGains != FCurrentGains;
    }
    if (gainsDiffer) UpdateGains();
    if (FTargetSample.load() != FCurrentSample.load()) UpdateSample();
}

void TRTFActivity::UpdateTemperature() {
    if (GetAbortState() != aasNone) return;
    Intf<ITNInstrument> instrument = GetTNInstrument();
    // The target is read once. If another thread changes it during the exchange, FCurrentTemp gets
    // the older value that was really sent, and the next check finds the difference. The other
    // updates work the same way.
    const std::int32_t target = FTargetTemp;
    instrument->GetTemp()->StartConstantTempReadings(target);
    FCurrentTemp = target;
    instrument->GetPic()->EnableStep(0);
}

void TRTFActivity::UpdateLED() {
    const std::int32_t target = FTargetLEDPower;
    GetTNInstrument()->GetStep()->SetLED(target);
    FCurrentLEDPower = target;
}

// The gains are copied under the lock but sent without it, so threads reading or setting gains do
// not wait for the instrument.
void TRTFActivity::UpdateGains() {
    std::vector<std::int32_t> target;
    {
        std::lock_guard<std::mutex> lock(FGainLock);
        target = FTargetGains;
    }
    GetTNInstrument()->SetPhotometerParameters(target, pmtCalGain);
    std::lock_guard<std::mutex> lock(FGainLock);
    FCurrentGains = target;
}

void TRTFActivity::UpdateSample() {
    const std::int32_t target = FTargetSample;
    FSeekActivity->SetSampleNo(target);
    // After an abort the seek is not started, and FCurrentSample keeps the old number because the
    // carousel has not moved. It stays the same when the seek throws.
    if (GetAbortState() != aasNone) return;
    FSeekActivity->Execute();
    FCurrentSample = target;
}

void TRTFActivity::HandleProtocol(ITNReturnProtocol* aProtocol, bool&, bool& aHandled) {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    switch (FrameCommand(aProtocol)) {
    case 0x2D: {
        bool locked = false;
        instrument->GetTemp()->DecodeLidLockPacket(aProtocol, locked);
        if (!locked && !FHasLastException) ErrorLidWasUnlocked();
        break;
    }
    case 0x32: {
        std::int32_t interval = 0;
        double temperature = 0;
        instrument->GetStep()->DecodeTemperatureProtocol(aProtocol, interval, temperature);
        FAccumulatedTime += interval;
        if (TTimeTemperatureMethod handler = FOnTemperature.Get())
            handler(this, FAccumulatedTime, interval, temperature);
        break;
    }
    case 0x36: {
        double temperature = 0;
        std::int32_t interval = 0;
        std::vector<double> fluors;
        instrument->GetStep()->DecodeCalibrationReading(aProtocol, temperature, interval, fluors);
        FAccumulatedTime += interval;
        // From version 1.3 on the readings are multiplied by the gain last sent for their channel:
        // 2.5 at gain 4 becomes 10. Older instruments' values are used as decoded. More readings
        // than gains raise before any is scaled.
        if (!VersionBelow13(GetInstrument())) {
            std::lock_guard<std::mutex> lock(FGainLock);
            if (fluors.size() > FCurrentGains.size()) RangeCheckError();
            for (std::size_t i = 0; i < fluors.size(); ++i) fluors[i] *= FCurrentGains[i];
        }
        {
            // The member gets a copy for other threads, and the handler below gets the local
            // values with the lock released.
            std::lock_guard<std::mutex> lock(FGainLock);
            FFluors = fluors;
        }
        if (TCalibrationReadingMethod handler = FOnCalibrationReading.Get())
            handler(this, FAccumulatedTime, interval, aProtocol->GetErrorCode(), temperature, fluors);
        break;
    }
    default: aHandled = false; break;
    }
}

// ---- Threads of one activity

TAdjustTempThread::TAdjustTempThread(bool aCreateSuspended, ITNInstrument* aInstrument, bool aUnlockLidAtEnd,
                                     std::int32_t aTargetTemp)
    : TTNSingleActivityThread(aCreateSuspended, aInstrument,
                              static_cast<ITNActivity*>(Rtl::New<TAdjustTempActivity>(EntityOf(aInstrument))),
                              "AdjustTemp", aUnlockLidAtEnd),
      FTargetTemp(aTargetTemp) {}

// The target given to the constructor is passed on here, together with the handler, before the
// base class starts the activity.
void TAdjustTempThread::DoExecute() {
    if (auto activity = Rtl::Supports<IAdjustTempActivity>(GetActivity())) {
        activity->SetOnTemperature(TTemperatureMethod::Bind<&TAdjustTempThread::HandleOnTemperature>(this));
        activity->SetTargetTemp(FTargetTemp);
    }
    TTNSingleActivityThread::DoExecute();
}

namespace {
// The object returned has no owner yet; the thread's base class receives it in the constructor
// call. Values other than the two single seeks give a cross seek, and SeekThreadName follows the
// same rule, so a new type needs both changed.
ITNActivity* NewSeek(TTNSeekType aType, ITNInstrument* aInstrument) {
    IEMInstrument* entity = EntityOf(aInstrument);
    switch (aType) {
    case sstSingle: return static_cast<ISingleSeekActivity*>(Rtl::New<TSingleSeekActivity>(entity));
    case sstSingleMultiCh: return static_cast<ISingleSeekMultiChActivity*>(Rtl::New<TSingleSeekMultiChActivity>(entity));
    case sstCrossSeek: break;
    }
    return static_cast<ICrossSeekActivity*>(Rtl::New<TCrossSeekActivity>(entity));
}
const char* SeekThreadName(TTNSeekType aType) {
    return aType == sstSingle ? "SingleSeek" : aType == sstSingleMultiCh ? "SingleSeekMultiChannel" : "CrossSeek";
}
} // namespace

TSeekSamplesThread::TSeekSamplesThread(bool aCreateSuspended, ITNInstrument* aInstrument, TTNSeekType aSeekType,
                                       bool aUnlockLidAtEnd, std::int32_t aSampleNoOrCount, std::int32_t aLEDWarmup,
                                       std::int32_t aLEDMeasure)
    : TTNSingleActivityThread(aCreateSuspended, aInstrument, NewSeek(aSeekType, aInstrument), SeekThreadName(aSeekType),
                              aUnlockLidAtEnd),
      FSeekType(aSeekType), FSampleNoOrCount(aSampleNoOrCount), FLEDWarmup(aLEDWarmup), FLEDMeasure(aLEDMeasure) {
    // A seek run by this thread stands alone, so it sets the LED itself and turns it off
    // afterwards, the opposite of the inner seek in TRTFActivity.
    if (auto seek = Rtl::Supports<ISeekSamplesActivity>(GetActivity())) {
        seek->SetUseThreshold(true);
        seek->SetUpdateLED(true);
        seek->SetTurnOffLED(true);
    }
}

void TSeekSamplesThread::DoExecute() {
    if (auto seek = Rtl::Supports<ISeekSamplesActivity>(GetActivity())) {
        seek->SetOnSampleSearched(TSampleSearchedMethod::Bind<&TSeekSamplesThread::HandleOnSampleSearched>(this));
        seek->SetOnTemperature(TTimeTemperatureMethod::Bind<&TSeekSamplesThread::HandleOnTemperature>(this));
        seek->SetOnSeekAborted([this](IInstrActivity* a) { HandleOnSeekAborted(a); });
        seek->SetOnLEDHeatingUp(TLEDHeatingMethod::Bind<&TSeekSamplesThread::HandleOnLEDHeatingUp>(this));
        seek->SetOnStartLEDHeatingPeriod(
            TStartLEDHeatingPeriodMethod::Bind<&TSeekSamplesThread::HandleOnStartLEDHeatingPeriod>(this));
        seek->SetOnStartSeeking([this](IInstrActivity* a) { HandleOnStartSeeking(a); });
        seek->SetLEDMeasure(FLEDMeasure);
        seek->SetLEDWarmup(FLEDWarmup);
        // The same number is a sample for the two single seeks and a count of samples for the
        // cross seek, so the kind of activity decides which setter gets it.
        if (auto single = Rtl::Supports<ISingleSeekActivity>(seek)) {
            single->SetSampleNo(FSampleNoOrCount);
            single->SetOnStepperStatus(TProtocolMethod::Bind<&TSeekSamplesThread::HandleOnStepperStatus>(this));
        } else if (auto multi = Rtl::Supports<ISingleSeekMultiChActivity>(seek)) {
            multi->SetSampleNo(FSampleNoOrCount);
        } else if (auto cross = Rtl::Supports<ICrossSeekActivity>(seek)) {
            cross->SetSeekCount(FSampleNoOrCount);
            cross->SetOnSeekReport(TSeekReportMethod::Bind<&TSeekSamplesThread::HandleOnSeekReport>(this));
        }
    }
    TTNSingleActivityThread::DoExecute();
}

// The false keeps DoAfterEnd from unlocking the lid when the run ends.
TCyclingThread::TCyclingThread(bool aCreateSuspended, ITNInstrument* aInstrument)
    : TTNSingleActivityThread(aCreateSuspended, aInstrument,
                              static_cast<ICyclingActivity*>(Rtl::New<TCyclingActivity>(EntityOf(aInstrument))),
                              "Cycling", false) {}

// The activity calls these handlers directly from its receive loop, so they run on this thread,
// and a slow one delays the next frame.
void TCyclingThread::DoExecute() {
    if (auto cycling = Rtl::Supports<ICyclingActivity>(GetActivity())) {
        cycling->SetOnSerialNumbers(TSerialNumbersMethod::Bind<&TCyclingThread::HandleOnSerialNumbers>(this));
        cycling->SetOnCalibrationValues(TCalibrationMethod::Bind<&TCyclingThread::HandleOnCalibrationValues>(this));
        cycling->SetOnStepperStatus(TProtocolMethod::Bind<&TCyclingThread::HandleOnStepperStatus>(this));
        cycling->SetOnTemperature(TTimeTemperatureMethod::Bind<&TCyclingThread::HandleOnTemperature>(this));
        cycling->SetOnSampleMeasurement(TSampleMeasurementMethod::Bind<&TCyclingThread::HandleOnSampleMeasurement>(this));
        cycling->SetOnEndMeasuringCycle(TProtocolMethod::Bind<&TCyclingThread::HandleOnEndMeasuringCycle>(this));
        cycling->SetOnNextProgram(TNextProgramMethod::Bind<&TCyclingThread::HandleOnNextProgram>(this));
        cycling->SetOnNextSegment(TNextSegmentMethod::Bind<&TCyclingThread::HandleOnNextSegment>(this));
        cycling->SetOnEndRun([this](IInstrActivity* a) { HandleOnEndRun(a); });
        cycling->SetOnAdditionalCycles(TAdditionalCyclesMethod::Bind<&TCyclingThread::HandleOnAdditionalCycles>(this));
        cycling->SetOnEndProgram(TEndProgramMethod::Bind<&TCyclingThread::HandleOnEndProgram>(this));
    }
    TTNSingleActivityThread::DoExecute();
}

TRTFThread::TRTFThread(bool aCreateSuspended, ITNInstrument* aInstrument, bool aUnlockLidAtEnd)
    : TTNSingleActivityThread(aCreateSuspended, aInstrument,
                              static_cast<IRTFActivity*>(Rtl::New<TRTFActivity>(EntityOf(aInstrument))), "RTF",
                              aUnlockLidAtEnd) {}

void TRTFThread::DoExecute() {
    if (auto rtf = Rtl::Supports<IRTFActivity>(GetActivity())) {
        // Temperature and start and end events are taken from the inner adjustment, so the warm-up
        // shows as a stage of its own. Once measuring begins, the values come through the
        // calibration readings instead.
        Intf<IAdjustTempActivity> adjust = rtf->GetAdjustTempActivity();
        adjust->SetOnTemperature(TTemperatureMethod::Bind<&TRTFThread::HandleOnTemperature>(this));
        adjust->SetBeforeStart([this](IInstrActivity* a) { HandleBeforeStart(a); });
        adjust->SetAfterEnd([this](IInstrActivity* a, std::exception_ptr e) { HandleAfterEnd(a, e); });
        rtf->SetOnCalibrationReading(TCalibrationReadingMethod::Bind<&TRTFThread::HandleOnCalibrationReading>(this));
    }
    TTNSingleActivityThread::DoExecute();
}

} // namespace TNModel
