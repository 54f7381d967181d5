#include "instrument/carousel/impTNActivity.h"

#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNProtocolDispatch.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/system/uNelkoSystem.h"

#include <cstdio>

namespace TNModel {

using namespace DeviceModel::intZDInstrument;
using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoFmt;
using Rtl::Intf;

namespace {

Intf<BaseRuntime::IErrorHandler> FrameworkErrorHandler() {
    if (BaseRuntime::NelkoInstalled())
        if (auto nelko = BaseRuntime::Nelko()) return nelko->GetErrorHandler();
    return nullptr;
}

// The frame's data as text (each byte one character).
std::string DataText(ITNReturnProtocol* aProtocol) {
    try {
        if (Intf<DeviceModel::IIOPortCommand> data = aProtocol->GetProtocolData()) return data->GetAsString();
    } catch (const std::exception&) {
    }
    return std::string();
}

std::uint8_t CommandOf(ITNReturnProtocol* aProtocol) {
    try {
        if (Intf<DeviceModel::IIOPortCommand> part = aProtocol->GetCommand())
            if (part->GetDataSize() > 0) return part->GetData()[0];
    } catch (const std::exception&) {
    }
    return 0;
}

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

std::int32_t TTNActivity::ScaledReturnTimeout() const { return TNClock::Ms(FReturnTimeout); }

void TTNActivity::SetLastException(std::exception_ptr e) {
    if (e == FLastException) return;
    FLastException = e;
    FHasLastException = e != nullptr;
}

void TTNActivity::CheckLidClosed() {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    if (!instrument->GetLidIsOpen()) return;
    instrument->HandleProtocolError(1001, BaseRuntime::NelkoNow());
    throw ELidOpened(GetName());
}

void TTNActivity::CheckLidLocked() {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    if (instrument->GetHasLidLock() && !instrument->GetLidIsLocked()) ErrorLidWasUnlocked();
}

void TTNActivity::ErrorLidWasUnlocked() {
    GetTNInstrument()->HandleProtocolError(1002, BaseRuntime::NelkoNow());
    throw ELidUnlocked("The instrument's lid was unlocked!", 9212, NelkoES_Warning);
}

void TTNActivity::DoBeforeEachProtocol() {
    TInstrActivityMethod handler = GetBeforeEachProtocol();
    if (handler) handler(this);
}

void TTNActivity::HandleProtocol(ITNReturnProtocol*, bool& aFinished, bool& aHandled) {
    aFinished = false;
    aHandled = false;
}

void TTNActivity::DoBeforeStart() {
    TInstrActivity::DoBeforeStart();
    FErrorTransaction =
        CreateErrorTransaction(GetTNInstrument().get(), FFatalResponse, FSeriousResponse, FWarningResponse, ethAll, true);
}

void TTNActivity::StopActivity() {
    if (Intf<ITNStepProcessor> step = GetTNInstrument()->GetStep()) step->ControlTemp(3);
}

void TTNActivity::DoCompleteAbort() {
    if (Intf<ITNTempProcessor> temp = GetTNInstrument()->GetTemp()) temp->UnlockLid();
}

void TTNActivity::DoAfterEnd(std::exception_ptr e) {
    try {
        if (FAtEndUnlockLid && (!GetAborted() || e))
            if (Intf<ITNTempProcessor> temp = GetTNInstrument()->GetTemp()) temp->UnlockLid();
        TInstrActivity::DoAfterEnd(e);
    } catch (...) {
        if (FErrorTransaction) {
            try {
                FErrorTransaction->Commit(false);
            } catch (...) {
            }
            FErrorTransaction = nullptr;
        }
        throw;
    }
    if (Intf<ITNErrorTransaction> transaction = FErrorTransaction) {
        FErrorTransaction = nullptr;
        transaction->Commit(!e);
    }
}

void TTNActivity::DoExecute() {
    if (GetAbortState() != aasNone) return;
    SetInProgressState(apsIncomplete);
    if (!FReceiveReturnProtocols) {
        SendCommands();
        return;
    }
    Intf<ITNInstrument> instrument = GetTNInstrument();
    Intf<ITNProtocolDispatch> dispatch = instrument->GetProtocolDispatch();
    if (!dispatch) throw ENoInstrumentConnection("The instrument is not connected!", 9000, NelkoES_Warning);
    TProtocolReceiver* receiver = dispatch->CreateReceiver(GetName(), ScaledReturnTimeout(), FReturnCommands, true);
    Intf<ITNErrorTransaction> loop;
    std::exception_ptr failure;
    try {
        loop = CreateErrorTransaction(instrument.get(), FFatalResponse, FSeriousResponse, FWarningResponse, ethAll, false);
        loop->SetRetrieveErrorOnOtherProcessor(false);
        loop->AddResponseOverride(164, etrSilent);
        try {
            Stopwatch()->Reset();
            Stopwatch()->Start();
            CheckLidClosed();
            loop->Start();
            try {
                SendCommands();
            } catch (...) {
                loop->Commit(false);
                throw;
            }
            loop->Commit(true);
            ReceiveLoop(receiver, loop.get());
            if (FHasLastException) std::rethrow_exception(FLastException);
        } catch (...) {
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
    if (loop && loop->GetGotErrorOnOtherProcessor()) {
        try {
            RetrieveOtherProcessorError(loop->GetOtherErrorOnProcessor());
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

void TTNActivity::ReceiveLoop(TProtocolReceiver* aReceiver, ITNErrorTransaction* aLoop) {
    Intf<ITNInstrument> instrument = GetTNInstrument();
    std::int32_t retries = 0;
    bool finished = false;
    while (!finished) {
        try {
            if (LookForAbort() && !FWaitForEndProtocol) {
                finished = true;
                continue;
            }
            if (!FHasLastException) CheckLidClosed();
            aLoop->Start();
            try {
                DoBeforeEachProtocol();
                bool timedOut = false;
                Intf<ITNReturnProtocol> frame = aReceiver->WaitForFilteredProtocol(timedOut);
                bool handled = true;
                if (timedOut || !frame) {
                    if (retries < FRetries) {
                        ++retries;
                        aLoop->Commit(true);
                        continue;
                    }
                    if (auto entity = Rtl::Supports<IEMInstrument>(instrument)) entity->UnableToCommunicate();
                    throw EDallasProcessor(NelkoFmt,
                                           "Timed out while waiting for instrument to return protocol (timeout = %f "
                                           "seconds, retries = %d)!\r\nPlease verify the instrument is properly "
                                           "connected.",
                                           {FReturnTimeout / 1000.0, retries}, 9210, NelkoES_Warning);
                }
                retries = 0;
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
                    if (abort == aasNone) {
                        if (FAtEndSendStopCommand) StopActivity();
                    } else if (abort == aasRequested) {
                        StopActivity();
                    }
                } else {
                    const std::uint32_t total = GetTotalTimeout();
                    if (total != 0 && Stopwatch()->GetElapsed() > total)
                        throw EDallasProcessor("The instrument timed out while performing activity (total time "
                                               "exceeded the max value)!\r\nPlease verify the instrument is properly "
                                               "connected.",
                                               9211, NelkoES_Warning);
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
            aLoop->Commit(true);
        } catch (...) {
            std::exception_ptr e = std::current_exception();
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
            if (!finished) {
                try {
                    InitiateAbort();
                } catch (...) {
                    TNSilentException(std::current_exception());
                }
                SetExceptionAbortDone(true);
            }
            if (!FWaitForEndProtocol) std::rethrow_exception(e);
        }
    }
}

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
    if (aActivity) aActivity->SetAtEndUnlockLid(aUnlockLidAtEnd);
}

Intf<ITNInstrument> TTNSingleActivityThread::GetTNInstrument() {
    return Rtl::As<ITNInstrument>(Intf<Rtl::IInterface>(GetInstrument()));
}

// ---- Self tests

TSelfTestActivity::TSelfTestActivity(IEMInstrument* aInstrument) : TTNActivity(aInstrument) {
    SetName("Self-test");
    FActivityType = tatSelfTest;
    SetTotalTimeout(0);
    FReturnTimeout = 3000;
    FFatalResponse = etrRaise;
    FSeriousResponse = etrRaise;
    FWarningResponse = etrRaise;
    FWaitForEndProtocol = true;
}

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
    FReturnCommands = {0x28, 0x32, 0x37, 0x0A};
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
        FAccumulatedTime += interval;
        if (TTimeTemperatureMethod handler = GetOnTemperature()) handler(this, FAccumulatedTime, interval, temperature);
        break;
    }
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

void TTempSelfTestActivity::DoInitiateAbort() {
    if (Intf<ITNTempProcessor> temp = GetTNInstrument()->GetTemp()) temp->SwitchRunMode(false);
}

// ---- Threads

namespace {
IEMInstrument* EntityOf(ITNInstrument* aInstrument) {
    return Rtl::Supports<IEMInstrument>(Intf<ITNInstrument>(aInstrument)).get();
}
} // namespace

TStepSelfTestThread::TStepSelfTestThread(bool aCreateSuspended, ITNInstrument* aInstrument, bool aUnlockLidAtEnd)
    : TTNSingleActivityThread(aCreateSuspended, aInstrument,
                              static_cast<ITNActivity*>(Rtl::New<TStepSelfTestActivity>(EntityOf(aInstrument))),
                              "STEP SelfTest", aUnlockLidAtEnd) {}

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

void TSelfTestThread::DoExecute() {
    TActivityThread::DoExecute();
    if (GetTNInstrument()->GetLidIsOpen()) throw ELidIsOpen("self-test");
    auto bind = [this](ITNActivity* stage) {
        SetActivity(stage);
        stage->SetBeforeStart([this](IInstrActivity* a) { HandleBeforeStart(a); });
        stage->SetAfterEnd([this](IInstrActivity* a, std::exception_ptr e) { HandleAfterEnd(a, e); });
    };
    {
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
