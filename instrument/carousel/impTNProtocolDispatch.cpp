/*
 * Routes frames received from the instrument to the receivers that asked for them, by command byte
 * or by frame quality. Dispatch runs on the delivering thread, looks up the receiver lists and
 * puts the frame into the queue of each target; the thread that owns a receiver takes it out again
 * in one of the wait methods. Receiver and dispatcher point at each other without counting, so
 * registering, unregistering and both destructors keep the two sides in step. RelayErrors has to
 * be chosen before registration, because it decides how the receiver joins the quality lists and
 * how it waits.
 */
#include "instrument/carousel/impTNProtocolDispatch.h"

#include "foundation/framework/services/intService.h"
#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/TNWait.h"
#include "instrument/carousel/impTNInstrError.h"
#include "platform/core/Format.h"

#include <algorithm>
#include <chrono>

namespace TNModel {

using Rtl::Intf;

// Cut to 32 bits, the count wraps after 2^32 ms, about 49.7 days. Only the unsigned difference of
// two counts is meaningful; comparing two of them directly goes wrong across the wrap.
std::uint32_t TNTickCount() {
    return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

namespace {
// A frame without a command byte yields 0, which keeps the result usable as an index into the
// command map. It cannot be told apart from a real command 0, so such a frame goes to the
// receivers of command 0.
std::uint8_t CommandOf(ITNReturnProtocol* aProtocol) {
    auto command = aProtocol->GetCommand();
    return command->GetDataSize() > 0 ? command->GetAsCommandAtom() : 0;
}
} // namespace

// ---- TProtocolReceiver

TProtocolReceiver::TProtocolReceiver(std::string aName) : FName(std::move(aName)) {}

TProtocolReceiver::~TProtocolReceiver() {
    // A registered receiver leaves its dispatcher before it goes, so that no delivery reaches freed memory.
    if (IDispatcher* dispatcher = Dispatcher())
        if (auto* dispatch = dynamic_cast<ITNProtocolDispatch*>(dispatcher)) dispatch->UnregisterReceiver(this);
}

// The lock covers the reading of the pointer, not its later use. The returned dispatcher is not
// kept alive by this call.
IDispatcher* TProtocolReceiver::Dispatcher() const {
    std::lock_guard<std::mutex> lock(FDispatcherLock);
    return FDispatcher;
}

bool TProtocolReceiver::Registered() const { return Dispatcher() != nullptr; }

void TProtocolReceiver::AttachDispatcher(IDispatcher* aDispatcher) {
    std::lock_guard<std::mutex> lock(FDispatcherLock);
    FDispatcher = aDispatcher;
}

// The old commands have to be withdrawn while FCommands still lists them. After the assignment the
// dispatcher could no longer be told which entries to take out.
void TProtocolReceiver::SetCommands(const TByteList& aCommands) {
    IDispatcher* dispatcher = Dispatcher();
    if (dispatcher) dispatcher->RemoveReceiverCommands(this, FCommands);
    FCommands = aCommands;
    if (dispatcher) dispatcher->AddReceiverCommands(this, FCommands);
}

// Passes on only the new commands, because the dispatcher appends without looking for duplicates.
// Handing over the whole list would enter the old ones twice, and a receiver entered twice for
// command 5 gets each such frame twice in its queue.
void TProtocolReceiver::AddCommands(const TByteList& aCommands) {
    FCommands.insert(FCommands.end(), aCommands.begin(), aCommands.end());
    if (IDispatcher* dispatcher = Dispatcher()) dispatcher->AddReceiverCommands(this, aCommands);
}

// For a receiver that relays errors the dispatcher ignores both calls, since they are not forced.
// The new set then takes effect in CanHandle at once, but in the dispatcher's lists only with the
// next registration.
void TProtocolReceiver::SetOtherProtocols(TProtocolQualSet aValue) {
    if (aValue == FOtherProtocols) return;
    if (IDispatcher* dispatcher = Dispatcher()) {
        dispatcher->RemoveOtherProtocols(this, FOtherProtocols, false);
        dispatcher->AddOtherProtocols(this, aValue, false);
    }
    FOtherProtocols = aValue;
}

// Setting the present value again is accepted at any time. A real change after registration is
// refused because the dispatcher reads this flag when entries are added or removed, and a flip in
// between would make the two disagree.
void TProtocolReceiver::SetRelayErrors(bool aValue) {
    if (aValue == FRelayErrors) return;
    if (Registered())
        RaiseTN<EInstrument>(9208,
                             "Internal error: attempted to set the %s property after the protocol receiver had been "
                             "registered.",
                             {std::string("RelayErrors")});
    FRelayErrors = aValue;
}

bool TProtocolReceiver::CanHandle(ITNReturnProtocol* aProtocol) {
    if (!aProtocol) return false;
    auto* frame = dynamic_cast<TTNReturnProtocol*>(aProtocol);
    const TProtocolQuality quality = frame ? frame->QualityAsIs() : aProtocol->GetQuality();
    switch (quality) {
    case pqIncomplete:
        return FOtherProtocols.Contains(pqIncomplete);
    case pqCorrupt:
        return FOtherProtocols.Contains(pqCorrupt);
    // Error frames are judged by their command like valid ones; pqError in FOtherProtocols plays
    // no part. A relaying receiver can therefore be sent an error for a command it does not list,
    // and WaitForFilteredProtocol then passes it to DefaultHandler.
    case pqError:
    case pqValid: {
        const std::uint8_t command = CommandOf(aProtocol);
        return std::find(FCommands.begin(), FCommands.end(), command) != FCommands.end();
    }
    default:
        return false;
    }
}

void TProtocolReceiver::ReceivedProtocol(ITNReturnProtocol* aProtocol) {
    {
        // The lock ends before the notification, so the woken thread does not run straight into a
        // held mutex. The queue entry keeps its own reference to the frame until it is taken out.
        std::lock_guard<std::mutex> lock(FQueueLock);
        FQueue.emplace_back(aProtocol);
    }
    FQueued.notify_one();
}

int TProtocolReceiver::QueuedCount() {
    std::lock_guard<std::mutex> lock(FQueueLock);
    return int(FQueue.size());
}

Intf<ITNReturnProtocol> TProtocolReceiver::WaitOnce(std::int32_t aTimeout, bool& aTimedOut) {
    // Must come before FQueueLock is taken: processing pending frames can end in ReceivedProtocol
    // of this very receiver, which locks the same non-recursive mutex.
    if (FProcessPending)
        if (IDispatcher* dispatcher = Dispatcher()) dispatcher->ProcessPendingProtocols();
    std::unique_lock<std::mutex> lock(FQueueLock);
    if (!TNWait::WaitFor(FQueued, lock, [this] { return !FQueue.empty(); }, aTimeout)) {
        aTimedOut = true;
        return nullptr;
    }
    aTimedOut = false;
    Intf<ITNReturnProtocol> frame = FQueue.front();
    FQueue.pop_front();
    return frame;
}

// Without RelayErrors the next queued frame comes back as it is, error and corrupt frames included
// if they were subscribed, so the caller has to look at its quality.
Intf<ITNReturnProtocol> TProtocolReceiver::WaitForNextProtocol(bool& aTimedOut) {
    if (FRelayErrors) return WaitForFilteredProtocol(aTimedOut);
    return WaitOnce(FTimeout, aTimedOut);
}

// The timeout covers the whole search, not the single wait. With 500 ms, an unsuitable frame after
// 200 ms leaves 300 ms for the next wait. A negative timeout is handed on unchanged and sets no
// deadline in this loop.
Intf<ITNReturnProtocol> TProtocolReceiver::WaitForFilteredProtocol(bool& aTimedOut) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    for (;;) {
        std::int32_t left = FTimeout;
        if (FTimeout >= 0) {
            const auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            // Clamped at 0 because a negative value means no deadline: 510 ms spent out of 500
            // gives 0 and not -10.
            left = std::int32_t(std::max<std::int64_t>(0, FTimeout - spent));
        }
        Intf<ITNReturnProtocol> frame = WaitOnce(left, aTimedOut);
        if (aTimedOut) return nullptr;
        if (CanHandle(frame.get())) return frame;
        // A corrupt frame raises here and so ends the wait with an exception, and an error frame
        // goes on to RaiseProtocolError. Other unsuitable frames are dropped and the loop
        // continues.
        if (IDispatcher* dispatcher = Dispatcher()) dispatcher->DefaultHandler(frame.get());
        // Needed besides the shortened wait: while unsuitable frames keep arriving, each wait
        // could succeed at once and the loop would run past the deadline.
        if (FTimeout >= 0 &&
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() > FTimeout) {
            aTimedOut = true;
            return nullptr;
        }
    }
}

void TProtocolReceiver::RaiseTimeout() {
    RaiseTN<EReceiverTimeout>(9209, "Timed out after %d ms. waiting for next relevant protocol from instrument.",
                              {FTimeout});
}

Intf<ITNReturnProtocol> TProtocolReceiver::WaitForNextProtocol() {
    bool timedOut = false;
    auto frame = WaitForNextProtocol(timedOut);
    if (timedOut) RaiseTimeout();
    return frame;
}

Intf<ITNReturnProtocol> TProtocolReceiver::WaitForFilteredProtocol() {
    bool timedOut = false;
    auto frame = WaitForFilteredProtocol(timedOut);
    if (timedOut) RaiseTimeout();
    return frame;
}

// ---- TTNProtocolDispatch

TTNProtocolDispatch::TTNProtocolDispatch(ITNInstrument* aInstrument) : FInstrument(aInstrument) {
    // Creation counts as a switch, so corrupt frames right after start are dropped just like those
    // after a real change of processor.
    FLastSwitchTick = TNTickCount();
    try {
        if (BaseRuntime::NelkoInstalled())
            if (auto nelko = BaseRuntime::Nelko())
                if (auto manager = nelko->GetServiceManager())
                    FExtension = Rtl::Supports<ITNExpModelExtension>(manager->FindService(ITNExpModelExtension::IID));
    } catch (const std::exception&) {
        // No family extension is loaded: comments in protocol errors read "unknown".
    }
}

TTNProtocolDispatch::~TTNProtocolDispatch() {
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    auto report = [](const std::string& name, const TReceiverList& list) {
        if (list.empty()) return;
        TNSilentError(1377, Core::Format("Receiver list %s was not empty when destroying the protocol dispatcher! The "
                                         "list contained %d items where the first one is named %s!",
                                         {name, int(list.size()), list.front()->GetName()}));
    };
    report("CorruptReceivers", FCorruptReceivers);
    report("IncompleteReceivers", FIncompleteReceivers);
    report("ErrorReceivers", FErrorReceivers);
    for (int i = 0; i < 256; ++i)
        if (FCommandMap[i]) report(Core::Format("CommandMap[%d]", {i}), *FCommandMap[i]);
    // The receivers outlive the dispatcher: they must not reach it when they go.
    auto detach = [this](const TReceiverList& list) {
        // Only receivers that still point here are detached, which leaves alone one that has since
        // joined another dispatcher. A receiver found in several lists is cleared at the first and
        // skipped in the rest.
        for (auto* receiver : list)
            if (receiver->Dispatcher() == static_cast<IDispatcher*>(this)) receiver->AttachDispatcher(nullptr);
    };
    detach(FCorruptReceivers);
    detach(FIncompleteReceivers);
    detach(FErrorReceivers);
    for (auto& list : FCommandMap)
        if (list) detach(*list);
}

// Null for pqValid, since valid frames are routed by command. The callers dereference the result
// unchecked and so may ask only for the three qualities listed.
TReceiverList* TTNProtocolDispatch::ListOf(TProtocolQuality aQuality) {
    switch (aQuality) {
    case pqIncomplete:
        return &FIncompleteReceivers;
    case pqCorrupt:
        return &FCorruptReceivers;
    case pqError:
        return &FErrorReceivers;
    default:
        return nullptr;
    }
}

// Takes out a single entry, as a command listed twice was also entered twice. A receiver that is
// not in the list is no error.
void TTNProtocolDispatch::RemoveOnce(TReceiverList& aList, TProtocolReceiver* aReceiver) {
    auto it = std::find(aList.begin(), aList.end(), aReceiver);
    if (it != aList.end()) aList.erase(it);
}

// A receiver that relays errors joins or leaves the quality lists only with aForce, which
// registering and unregistering pass; later changes of its set do not get through.
void TTNProtocolDispatch::AddOtherProtocols(TProtocolReceiver* aReceiver, TProtocolQualSet aSet, bool aForce) {
    if (!aForce && aReceiver->GetRelayErrors()) return;
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    for (auto q : {pqIncomplete, pqCorrupt, pqError})
        if (aSet.Contains(q)) ListOf(q)->push_back(aReceiver);
}

void TTNProtocolDispatch::RemoveOtherProtocols(TProtocolReceiver* aReceiver, TProtocolQualSet aSet, bool aForce) {
    if (!aForce && aReceiver->GetRelayErrors()) return;
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    for (auto q : {pqIncomplete, pqCorrupt, pqError})
        if (aSet.Contains(q)) RemoveOnce(*ListOf(q), aReceiver);
}

// Lists are created at the first use of a command and stay when they run empty. A null entry thus
// means that nobody ever asked for the command, and readers test the pointer before using the
// list.
void TTNProtocolDispatch::AddReceiverCommands(TProtocolReceiver* aReceiver, const TByteList& aCommands) {
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    for (auto c : aCommands) {
        if (!FCommandMap[c]) FCommandMap[c] = std::make_unique<TReceiverList>();
        FCommandMap[c]->push_back(aReceiver);
    }
}

void TTNProtocolDispatch::RemoveReceiverCommands(TProtocolReceiver* aReceiver, const TByteList& aCommands) {
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    for (auto c : aCommands)
        if (FCommandMap[c]) RemoveOnce(*FCommandMap[c], aReceiver);
}

// The helpers lock FReceiverLock again, which works because it is recursive; holding it here lets
// Dispatch see either no entry or all of them. Entries are appended without a check, so register a
// receiver once only.
void TTNProtocolDispatch::RegisterReceiver(TProtocolReceiver* aReceiver) {
    if (!aReceiver) return;
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    AddReceiverCommands(aReceiver, aReceiver->GetCommands());
    AddOtherProtocols(aReceiver, aReceiver->GetOtherProtocols(), true);
    aReceiver->AttachDispatcher(this);
}

void TTNProtocolDispatch::UnregisterReceiver(TProtocolReceiver* aReceiver) {
    if (!aReceiver) return;
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    RemoveReceiverCommands(aReceiver, aReceiver->GetCommands());
    RemoveOtherProtocols(aReceiver, aReceiver->GetOtherProtocols(), true);
    // The lists a receiver joined may differ from what its sets say now (a set changed while errors were
    // relayed): whatever entry is left goes too, so that delivery never reaches a freed receiver.
    auto sweep = [aReceiver](TReceiverList& list) { std::erase(list, aReceiver); };
    sweep(FCorruptReceivers);
    sweep(FIncompleteReceivers);
    sweep(FErrorReceivers);
    for (auto& list : FCommandMap)
        if (list) sweep(*list);
    if (aReceiver->Dispatcher() == static_cast<IDispatcher*>(this)) aReceiver->AttachDispatcher(nullptr);
}

// Counts entries, not lists: a receiver with three commands and two qualities gives 5, and a
// command entered twice counts twice.
int TTNProtocolDispatch::EntriesOf(TProtocolReceiver* aReceiver) {
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    auto count = [aReceiver](const TReceiverList& list) { return int(std::count(list.begin(), list.end(), aReceiver)); };
    int n = count(FCorruptReceivers) + count(FIncompleteReceivers) + count(FErrorReceivers);
    for (auto& list : FCommandMap)
        if (list) n += count(*list);
    return n;
}

int TTNProtocolDispatch::ReceiverEntries() {
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    int n = int(FCorruptReceivers.size() + FIncompleteReceivers.size() + FErrorReceivers.size());
    for (auto& list : FCommandMap)
        if (list) n += int(list->size());
    return n;
}

// RelayErrors has to be set before RegisterReceiver, as SetRelayErrors raises afterwards. The
// caller owns the returned receiver and gives it back through DestroyReceiver.
TProtocolReceiver* TTNProtocolDispatch::CreateReceiver(const std::string& aName, std::int32_t aTimeout,
                                                       const TByteList& aCommands, bool aRelayErrors) {
    auto receiver = std::make_unique<TProtocolReceiver>(aName);
    receiver->SetRelayErrors(aRelayErrors);
    receiver->SetTimeout(aTimeout);
    receiver->ReplaceCommands(aCommands);
    RegisterReceiver(receiver.get());
    return receiver.release();
}

// Clears the caller's pointer, so a second call with the same variable does nothing.
void TTNProtocolDispatch::DestroyReceiver(TProtocolReceiver*& aReceiver) {
    if (!aReceiver) return;
    if (aReceiver->Registered()) UnregisterReceiver(aReceiver);
    delete aReceiver;
    aReceiver = nullptr;
}

void TTNProtocolDispatch::AddIgnoredUnhandledProtocol(std::uint8_t aCommand) {
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    FIgnoredUnhandledProtocols.Include(aCommand);
}

void TTNProtocolDispatch::RemoveIgnoredUnhandledProtocol(std::uint8_t aCommand) {
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    FIgnoredUnhandledProtocols.Exclude(aCommand);
}

bool TTNProtocolDispatch::IgnoresUnhandled(std::uint8_t aCommand) {
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    return FIgnoredUnhandledProtocols.Contains(aCommand);
}

// Has to be told of a switch when it happens, or the garbled frames that follow are reported as
// errors. Its own lock spares the switching thread from waiting for FReceiverLock, which Dispatch
// holds during delivery.
void TTNProtocolDispatch::SwitchingProcessors() {
    std::lock_guard<std::mutex> lock(FSwitchLock);
    FLastSwitchTick = TNTickCount();
}

// With the last switch at 0xFFFFFF00 and the count now at 0x00000100 the result is 0x200, that is
// 512 ms, although the count has wrapped in between.
std::uint32_t TTNProtocolDispatch::SinceLastSwitch() {
    std::lock_guard<std::mutex> lock(FSwitchLock);
    // Unsigned difference: right across the wrap of the 32-bit tick count.
    return TNTickCount() - FLastSwitchTick;
}

Intf<ITNErrorHandler> TTNProtocolDispatch::GetErrorHandler() {
    if (!FInstrument) return nullptr;
    auto subClass = FInstrument->GetSubClass();
    return subClass ? subClass->GetErrorHandler() : nullptr;
}

void TTNProtocolDispatch::DefaultHandler(ITNReturnProtocol* aProtocol) {
    if (!aProtocol) return;
    switch (aProtocol->GetQuality()) {
    case pqCorrupt:
        // Has no break: RaiseTN throws, so control does not reach the error case below.
        RaiseTN<ETNCRC>(1945, "Invalid checksum on returned protocol.");
    case pqError: {
        auto handler = GetErrorHandler();
        // Without an instrument, subclass or handler the error object stays null, and the frame is
        // still passed on with its command, processor type and data.
        Intf<ITNInstrumentError> error = handler ? handler->CreateErrorObject(aProtocol, nullptr) : nullptr;
        RaiseProtocolError(error.get(), CommandOf(aProtocol), aProtocol->GetProcType(),
                           aProtocol->GetProtocolData()->GetAsString(), FExtension.get());
        return;
    }
    default:
        return;
    }
}

Intf<ITNInstrumentError> TTNProtocolDispatch::GetLastError(ITNReturnProtocol* aProtocol, bool aNotify) {
    if (!FInstrument || !aProtocol) return nullptr;
    const std::int32_t status = aProtocol->GetErrorCode();
    // Two status values name the processor to be asked; with any other the frame's own processor
    // type decides.
    const TProcType proc = status == 0x7F ? ptTEMP : status == 0xFF ? ptSTEP : aProtocol->GetProcType();
    auto pic = FInstrument->GetPic();
    // Fetching the error may move the line to another processor, so the active one is remembered
    // and put back on success and on an exception alike. Without a PIC the value ptPIC is only a
    // filler, as nothing is restored then.
    const TProcType active = pic ? pic->GetActiveProc() : ptPIC;
    Intf<ITNInstrumentError> result;
    try {
        result = FInstrument->RetrieveError(proc);
    } catch (...) {
        if (pic) pic->SetActiveProc(active);
        throw;
    }
    if (pic) pic->SetActiveProc(active);
    // Comes after the line has been switched back, so the instrument's handling already finds the
    // earlier processor active.
    if (aNotify && result) FInstrument->HandleProtocolError(result->GetError(), aProtocol->GetTimestamp());
    return result;
}

void TTNProtocolDispatch::Dispatch(ITNReturnProtocol* aProtocol, bool& aHandled, bool& aStop) {
    // Reported as handled from the outset, also for a null frame, a dropped one or one that nobody
    // subscribed to. aStop is left as the caller set it.
    aHandled = true;
    if (!aProtocol) return;
    // The instrument is shown the frame before any filtering, so it also sees the corrupt ones
    // that are dropped next.
    if (FInstrument) FInstrument->HandleProtocolReceived(aProtocol);
    const TProtocolQuality quality = aProtocol->GetQuality();
    // Switching processors garbles the line for a moment: corrupt frames then are dropped unreported.
    if (quality == pqCorrupt && SinceLastSwitch() < std::uint32_t(TNClock::Ms(750))) return;
    // Called before FReceiverLock is taken, so the instrument's handling does not hold up threads
    // that register or remove receivers.
    if (quality != pqValid && FInstrument) FInstrument->HandleProtocolError(aProtocol);

    // Held for the whole delivery. UnregisterReceiver on another thread waits for it, and once it
    // returns no loop here still uses the receiver, which may then be deleted.
    std::lock_guard<std::recursive_mutex> lock(FReceiverLock);
    auto deliver = [aProtocol](const TReceiverList& list, const TReceiverList* skip) {
        // A copy: a receiver's handling may not change the list under the loop.
        const TReceiverList targets = list;
        for (auto* receiver : targets) {
            if (skip && std::find(skip->begin(), skip->end(), receiver) != skip->end()) continue;
            receiver->ReceivedProtocol(aProtocol);
        }
    };
    switch (quality) {
    case pqIncomplete:
        deliver(FIncompleteReceivers, nullptr);
        break;
    case pqCorrupt:
        deliver(FCorruptReceivers, nullptr);
        break;
    case pqError: {
        // Error subscribers come first and are then skipped in the command list. A receiver
        // entered for pqError and for command 5 gets an error frame of command 5 through the first
        // list alone, while one entered only for command 5 gets it through the second.
        deliver(FErrorReceivers, nullptr);
        const std::uint8_t command = CommandOf(aProtocol);
        if (FCommandMap[command]) deliver(*FCommandMap[command], &FErrorReceivers);
        break;
    }
    case pqValid: {
        const std::uint8_t command = CommandOf(aProtocol);
        if (FCommandMap[command]) deliver(*FCommandMap[command], nullptr);
        break;
    }
    default:
        break;
    }
}

} // namespace TNModel
