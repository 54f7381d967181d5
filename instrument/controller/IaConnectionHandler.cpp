/*
 * Keeps one instrument connected: a control thread runs a state machine that connects the control
 * channel, checks application, MAC address, version and slave controllers, has them programmed if
 * needed, opens the other channels and then checks the line about once a second. While online, a
 * message thread answers the instrument's frames and an exe-run thread hands replies to waiting
 * callers through a locked order list. The sub-threads report a broken channel through one lost
 * flag, which sends the state machine to disconnecting. That state stops them, waits until their
 * counter is zero and closes the sockets before the next attempt.
 */
#include "instrument/controller/IaConnectionHandler.h"

#include "instrument/controller/IaChannelDefs.h"
#include "instrument/controller/IaErrorMessages.h"
#include "instrument/controller/IaControllerInfoParser.h"
#include "instrument/controller/IaSWVersion.h"
#include "instrument/controller/IaStrings.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>
#include <cstdio>

namespace TN_IA_NAMESPACE {

namespace {

// The format may hold up to three %s; arguments it does not use are ignored. Text beyond 2047
// characters is cut, so long message bodies are better appended to the result than passed in.
std::string Printf(const char* fmt, const std::string& a, const std::string& b = {}, const std::string& c = {}) {
    char buf[2048];
    std::snprintf(buf, sizeof buf, fmt, a.c_str(), b.c_str(), c.c_str());
    return buf;
}

// "%s online failed: %s - %s" and "%s exception %s - %s" of a thread.
std::string ThreadText(const char* form, const TIaCHThread& thread, const Rtl::Exception& e) {
    return Printf(form, thread.ClassName(), e.ClassName(), e.Message());
}

// An empty message goes out as "?", so callers may pass an empty text for a plain query.
std::string Body(const std::string& text) { return text.empty() ? "?" : text; }

// Reads the number on the first line of a reply, so "7" followed by further lines gives 7. An
// empty reply or a first line that is not a number gives the fallback, which each caller picks as
// its harmless answer.
int FirstLineNumber(const std::string& text, int fallback) {
    std::vector<std::string> lines = SplitReplyLines(text);
    std::int32_t v = 0;
    if (lines.empty() || !Rtl::TryStrToInt(Rtl::Trim(lines[0]), v)) return fallback;
    return v;
}

// A public transmission: the operation build wraps a socket error into ENoConnection with the same message;
// the service build lets it through.
template <class F>
auto NoConnectionOnSocketError(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const EIaSocketError& e) {
        // A preprocessor branch, not `if constexpr`: the wrap does not depend on F, so a compiler may check it
        // in the service build too, where the error type has no such constructor.
#if defined(TN_IA_SERVICE_BUILD)
        static_assert(TIaBuildPolicy::SocketErrorsThrough);
        throw;
#else
        static_assert(!TIaBuildPolicy::SocketErrorsThrough);
        throw TIaConnectionError(e.Message());
#endif
    }
}

// A control connect that failed with this number is tried again after a pause; any other ends the attempts.
bool RetriedConnectError(int number) {
    // WinSock numbers: 10060 timed out, 10061 refused, 10053 aborted. These can pass by
    // themselves, for example while the instrument is still starting, whereas the remaining ones
    // end the control thread in DoOffLine.
    return number == 10060 || number == 10061 || number == 10053 ||
           (TIaBuildPolicy::RetryUnreachable && number == 10065);
}

} // namespace

#if !defined(TN_IA_SERVICE_BUILD)
// The match is exact, including case. Any other text, also an empty one, gives svcDisabled, and
// VerifyRTAppVersion then accepts whatever version is installed.
TIaCHSWVersionCheck StrToIaCHSWVersionCheck(const std::string& text) {
    if (text == "svcExactMatch") return TIaCHSWVersionCheck::svcExactMatch;
    if (text == "svcNewerVersionAllowed") return TIaCHSWVersionCheck::svcNewerVersionAllowed;
    return TIaCHSWVersionCheck::svcDisabled;
}
#endif

// ---- threads

void TIaCHThread::Terminate() {
    {
        // The flag changes under the lock that Sleep holds while it tests the flag. Without it,
        // the notify could fall between that test and the start of the wait, and the thread would
        // sleep its full time.
        std::lock_guard<std::mutex> guard(FSleepLock);
        FTerminated.store(true);
    }
    FWake.notify_all();
}

void TIaCHThread::Synchronize(const std::function<void()>& call) { Core::send(call); }

// Parks a sub-thread after it has signalled a lost connection: it neither signals again nor spins
// on the broken socket, and leaves as soon as StopSubThreads terminates it.
void TIaCHThread::WaitForTerminated() {
    while (!Terminated()) Sleep(10);
}

void TIaCHThread::Sleep(int ms) {
    std::unique_lock<std::mutex> lock(FSleepLock);
    // The predicate ends the wait early on Terminate, returns at once if the thread is already
    // terminated, and keeps a spurious wake-up from cutting the pause short.
    FWake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FTerminated.load(); });
}

// ---- exe-run orders

bool TIaExeRunOrder::WaitFor(int ms) {
    // On the main thread the wait serves the calls other threads send to it, as every wait there does: a thread
    // sending meanwhile (whose progress the reply may well need) is not held until the time-out has passed.
    Core::detail::TMainWaitScope scope(FLock, FCond);
    std::unique_lock<std::mutex> lock(FLock);
    // A fixed end time: wake-ups and served calls in the loop below do not start the time-out
    // afresh.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    bool got = true;
    while (!FSignalled) {
        if (scope.Active() && Core::detail::SendsPending()) {
            // The lock is released while the sent calls run, because one of them may signal this
            // very order and SetEvent takes the same non-recursive mutex.
            lock.unlock();
            Core::processSent();
            lock.lock();
            continue;
        }
        if (FCond.wait_until(lock, deadline) == std::cv_status::timeout) {
            // The signal may have been set just as the time ran out; the flag decides, not the
            // clock, so such a wait still counts as woken.
            got = FSignalled;
            break;
        }
    }
    // The event resets itself: one SetEvent releases one wait, and a signal set before the wait
    // began is consumed here as well.
    FSignalled = false;
    return got;
}

void TIaExeRunOrder::SetEvent() {
    {
        std::lock_guard<std::mutex> guard(FLock);
        FSignalled = true;
    }
    FCond.notify_all();
}

// Takes the order out of the list without deleting it; an order that is not listed is ignored.
// Deleting is left to whoever owns the order, which for a waiting order is the caller that created
// it.
void TIaExeRunOrderList::Remove(TIaExeRunOrder* order) {
    for (auto it = FItems.begin(); it != FItems.end(); ++it)
        if (*it == order) {
            FItems.erase(it);
            return;
        }
}

// Returns the first match, and orders are appended, so equal orders are served in the order they
// were added. Without sequence ids both sides carry -1, and two waits for the same message type
// get the first and the second reply in turn.
int TIaExeRunOrderList::IndexOf(TIaExeRunOrderState state, std::uint32_t msgType, int sequenceId) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->State == state && FItems[i]->MsgType == msgType && FItems[i]->SequenceID == sequenceId)
            return int(i);
    return -1;
}

int TIaExeRunOrderList::IndexOf(TIaExeRunOrderState state) const {
    for (std::size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i]->State == state) return int(i);
    return -1;
}

void TIaExeRunOrderList::ReleaseAllWaitingThreads() {
    // Wakes the waiters without touching their State. InternalRecvExeRunMessage then finds a state
    // other than eosOrderDone and raises, so a closing channel ends the waits at once instead of
    // letting them run into their time-outs.
    for (TIaExeRunOrder* o : FItems) o->SetEvent();
}

// Deletes as well as removes, so it may be used just for orders the list owns, which are those in
// eosOnlyResponse. Orders in the other states belong to a waiting caller's unique_ptr and would be
// deleted twice.
void TIaExeRunOrderList::FreeAllWithState(TIaExeRunOrderState state) {
    // Runs from the back so that an erase does not shift entries still to be visited.
    for (std::size_t i = FItems.size(); i-- > 0;)
        if (FItems[i]->State == state) {
            delete FItems[i];
            FItems.erase(FItems.begin() + std::ptrdiff_t(i));
        }
}

TIaExeRunOrderThreadList::~TIaExeRunOrderThreadList() {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FList.ReleaseAllWaitingThreads();
    FList.FreeAllWithState(TIaExeRunOrderState::eosOnlyResponse);
}

void TIaExeRunOrderThreadList::Add(TIaExeRunOrder* order) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FList.Add(order);
}

void TIaExeRunOrderThreadList::Remove(TIaExeRunOrder* order) {
    std::lock_guard<std::recursive_mutex> guard(FLock);
    FList.Remove(order);
}

// ---- the handler

TIaConnectionHandler::TIaConnectionHandler() : FVersionInfo(std::make_unique<TIaInstrumentVersionInfo>()) {
    // Also gives the sockets their ports, so the table there must be applied once even before an
    // address is known.
    SetInstrIPAddress("");
}

TIaConnectionHandler::~TIaConnectionHandler() {
    SetActive(false);
    // A control thread that ended by itself, for instance after a connect error that is not
    // retried, has already cleared the active flag, so SetActive(false) returns at once. Its
    // std::thread is still joinable, and destroying it unjoined would end the program.
    if (FControlSystemThread.joinable()) FControlSystemThread.join();
    // Sub-threads still ending hold nothing of the handler once they counted themselves off.
    WaitForSubThreadsStopped();
}

std::unique_ptr<TIaInstrumentVersionInfo> TIaConnectionHandler::CreateVersionInfo() {
    return std::make_unique<TIaInstrumentVersionInfo>();
}

// Allowed only while the handler is inactive, since the running threads use these sockets;
// otherwise it raises. The loop hands the address and a fixed port to all five sockets.
void TIaConnectionHandler::SetInstrIPAddress(const std::string& value) {
    if (GetActive()) throw EIaCHException("Can not reset IP address");
    FInstrIPAddress = value;
    struct {
        TIaSocket* Socket;
        int Port;
    } table[] = {{&ControlSocket, 5100}, {&MessageSocket, 5101}, {&ExeRunSocket, 5102}, {&DataSocket, 5104},
                 {&ResourceSocket, 5105}};
    for (auto& t : table) {
        t.Socket->IPAddr = value;
        t.Socket->Port = t.Port;
    }
}

void TIaConnectionHandler::SetInstrSWRequiredVersion(const std::string& value) {
    if (value == FRequiredVersion) return;
    TIaSWVersion v;
    v.SetAsString(value);
    // The text is stored in normalized form: up to six characters give the short form, seven or
    // more the full one. VerifyRTAppVersion compares this stored text with the version the
    // instrument reports.
    FRequiredVersion = value.size() < 7 ? v.GetAsBBBBX() : v.GetAsString();
}

// Switching off waits for the control thread, which in turn waits for the sub-threads. It must
// therefore not be called with false from a callback running on the message or exe-run thread:
// that thread would be waiting for its own end.
void TIaConnectionHandler::SetActive(bool value) {
    if (value == GetActive()) return;
    if (value) {
        OpenCommunication();
    } else {
        CloseCommunication();
        WaitForCommunicationClosed();
    }
}

void TIaConnectionHandler::OpenCommunication() {
    // The previous thread may have ended by itself and still be joinable. It is joined before
    // FControlThread is replaced, because its Execute runs on that object, and because assigning
    // to a joinable std::thread ends the program.
    if (FControlSystemThread.joinable()) FControlSystemThread.join();
    FControlThread = std::make_unique<TIaControlThread>(this);
    // Set before the thread starts, so that GetActive is already true when this returns and a
    // second SetActive(true) does nothing.
    FActive.store(true);
    TIaControlThread* thread = FControlThread.get();
    FControlSystemThread = std::thread([thread] { thread->Execute(); });
}

// Only asks the control thread to end and does not wait, so the state handlers may call it on the
// control thread itself. The loop there still passes through disconnecting, unless it is already
// offline, before it stops.
void TIaConnectionHandler::CloseCommunication() {
    if (!FControlThread) return;
    FControlThread->Terminate();
    // Ends a connect or receive of the control thread; the control thread closes the socket itself.
    ControlSocket.SShutdown();
}

void TIaConnectionHandler::WaitForCommunicationClosed() {
    if (!FControlSystemThread.joinable()) return;
    // On the control thread itself a join would be a wait for its own end; the thread finishes
    // once its current state handler returns.
    if (FControlSystemThread.get_id() == std::this_thread::get_id()) return;
    FControlSystemThread.join();
}

TIaConnectionState TIaConnectionHandler::ConnectionState() const {
    return FControlThread ? FControlThread->State() : TIaConnectionState::lcsInactive;
}

void TIaConnectionHandler::TraceMessage(const std::string& text) {
    // Runs on whichever thread calls, be it the control thread, a sub-thread or a transmitting
    // caller, so the handler has to cope with calls from several threads at once. The same holds
    // for ErrorMessage below.
    if (OnTraceMessage) OnTraceMessage(this, text);
}

void TIaConnectionHandler::ErrorMessage(int id, const std::string& debugText) {
    if (OnErrorMessage) OnErrorMessage(this, id, IaErrorMessages::GetIaErrorMessage(id), debugText);
}

void TIaConnectionHandler::DoOnOnlineChecked(TIaCHThread* thread, Rtl::TDateTime when) {
    if (OnOnlineChecked) OnOnlineChecked(this, thread, when);
}

std::string TIaConnectionHandler::InternalTransmit(std::recursive_mutex& lock, TIaSocket& socket,
                                                   std::uint32_t msgType, const std::string& msg, std::string& reply,
                                                   int timeout) {
    return NoConnectionOnSocketError([&] {
        // The channel's lock covers the request and its reply, so two callers cannot take each
        // other's answers; the second waits until the first has its reply or its time-out. It is
        // recursive because GetRTControllerInfo already holds the control lock when it transmits.
        std::lock_guard<std::recursive_mutex> guard(lock);
        return socket.TransmitMessage(msgType, Body(msg), reply, timeout);
    });
}

void TIaConnectionHandler::SendControlMessage(std::uint32_t msgType, const std::string& msg) {
    NoConnectionOnSocketError([&] {
        // No reply is read here, but the lock still keeps this message from going out in the
        // middle of another caller's request and reply.
        std::lock_guard<std::recursive_mutex> guard(FControlLock);
        ControlSocket.SendMessage(msgType, Body(msg));
    });
}

std::string TIaConnectionHandler::TransmitControlMessage(std::uint32_t msgType, const std::string& msg,
                                                         std::string& reply, int timeout) {
    return InternalTransmit(FControlLock, ControlSocket, msgType, msg, reply, timeout);
}

std::string TIaConnectionHandler::TransmitDataMessage(std::uint32_t msgType, const std::string& msg,
                                                      std::string& reply, int timeout) {
    return InternalTransmit(FDataLock, DataSocket, msgType, msg, reply, timeout);
}

std::string TIaConnectionHandler::TransmitResourceMessage(std::uint32_t msgType, const std::string& msg,
                                                          std::string& reply, int timeout) {
    return InternalTransmit(FResourceLock, ResourceSocket, msgType, msg, reply, timeout);
}

// ---- exe-run operations

void TIaConnectionHandler::InternalSendExeRunMessage(std::uint32_t msgType, int sequenceId, const std::string& text) {
    // With sequence ids the id goes on a line of its own before the text: id 42 with an empty text
    // is sent as "42", a line feed and "?". The reply is expected to carry it on its second line,
    // see TIaExeRunThread::Execute.
    const std::string body = ExeRunChannelWithSequenceID ? std::to_string(sequenceId) + "\n" + Body(text) : Body(text);
    NoConnectionOnSocketError([&] {
        std::lock_guard<std::recursive_mutex> guard(FExeRunSendLock);
        ExeRunSocket.SendMessage(msgType, body);
    });
}

int TIaConnectionHandler::SendExeRunMessage(std::uint32_t msgType, const std::string& msg) {
    // The returned id is what a later RecvExeRunMessage needs, together with the same message
    // type, to find the reply. Without sequence ids it is -1 and the message type alone decides.
    const int id = ExeRunChannelWithSequenceID ? GetNextExeRunSequenceID() : -1;
    InternalSendExeRunMessage(msgType, id, msg);
    return id;
}

void TIaConnectionHandler::InternalRecvExeRunMessage(TIaExeRunOrder& order, int timeout) {
    // The time-out comes in seconds: 5 waits up to 5000 ms.
    const bool woken = order.WaitFor(timeout * 1000);
    // The exe-run thread fills and signals an order while holding this lock. Taking it here makes
    // sure that thread has finished with the order before the caller reads the response and frees
    // it. It also lets a reply that arrived just after the time-out still count, since the state
    // decides and not the wait's result.
    TIaExeRunOrderList& list = FOrders.LockList();
    const TIaExeRunOrderState state = order.State;
    (void)list;
    FOrders.UnlockList();
    if (state == TIaExeRunOrderState::eosOrderDone) return;
#if defined(TN_IA_SERVICE_BUILD)
    // Woken without a reply: the exe-run channel closed.
    TIaSocket::RaiseSocketError(woken ? 10053 : 10060);
#else
    if (!woken) throw ENoConnection("ExeRun channel timeout");
    throw ENoConnection("no connection to instrument");
#endif
}

// Fetches the reply to an earlier SendExeRunMessage. If the reply is already there it is kept in
// the list as eosOnlyResponse and is handed out at once; otherwise an order is listed and waited
// on. On failure reply stays as it was and the error passes on.
std::string TIaConnectionHandler::RecvExeRunMessage(std::uint32_t msgType, int sequenceId, std::string& reply,
                                                    int timeout) {
    TIaExeRunOrderList& list = FOrders.LockList();
    // The search and the adding of a new order happen under one lock. If it were released in
    // between, the reply could arrive just then, be kept as unclaimed, and this wait would run
    // into its time-out.
    const int kept = list.IndexOf(TIaExeRunOrderState::eosOnlyResponse, msgType, sequenceId);
    if (kept >= 0) {
        TIaExeRunOrder* order = list.Items(kept);
        reply = order->Response;
        // Kept replies belong to the list; taking one out passes the ownership here, hence the
        // delete.
        list.Remove(order);
        FOrders.UnlockList();
        delete order;
        return reply;
    }
    auto order = std::make_unique<TIaExeRunOrder>(msgType);
    order->SequenceID = sequenceId;
    list.Add(order.get());
    FOrders.UnlockList();
    try {
        InternalRecvExeRunMessage(*order, timeout);
        reply = order->Response;
    } catch (...) {
        TIaExeRunOrderList& orders = FOrders.LockList();
        if (TIaBuildPolicy::KeepLateExeRunReply && order->State == TIaExeRunOrderState::eosOrderDone) {
            // The reply came while the failed wait was ending: it stays for the next wait on this id.
            order->State = TIaExeRunOrderState::eosOnlyResponse;
            // From here the list owns the order, and FreeAllWithState, the buffer limit or the
            // next matching wait deletes it.
            order.release();
        } else {
            orders.Remove(order.get());
        }
        FOrders.UnlockList();
        throw;
    }
    FOrders.Remove(order.get());
    return reply;
}

std::string TIaConnectionHandler::TransmitExeRunMessage(std::uint32_t msgType, const std::string& msg,
                                                        std::string& reply, int timeout) {
    auto order = std::make_unique<TIaExeRunOrder>(msgType);
    order->SequenceID = ExeRunChannelWithSequenceID ? GetNextExeRunSequenceID() : -1;
    // Listed before the message is sent, as the reply may arrive before the send call has
    // returned; without a listed order it would be treated as unclaimed.
    FOrders.Add(order.get());
    try {
        InternalSendExeRunMessage(msgType, order->SequenceID, msg);
        InternalRecvExeRunMessage(*order, timeout);
        reply = order->Response;
    } catch (...) {
        // The order must leave the list before the unique_ptr frees it, also when the send itself
        // fails, or the exe-run thread would find a dead pointer.
        FOrders.Remove(order.get());
        throw;
    }
    FOrders.Remove(order.get());
    return reply;
}

void TIaConnectionHandler::SetOnExeRunChannelData(TIaCHChannelDataEvent handler) {
    // The exe-run thread calls the handler while holding this lock. When the swap is done by
    // another thread, no call to the old handler is still running afterwards, so its owner may go.
    // The old handler object itself is destroyed after the unlock.
    FOrders.LockList();
    OnExeRunChannelData.swap(handler);
    FOrders.UnlockList();
}

// ---- control queries

void TIaConnectionHandler::GetRTAppInfo(int& appId) {
    std::string reply;
    TransmitControlMessage(1, "?", reply, 2);
    std::vector<std::string> lines = SplitReplyLines(reply);
    const std::string first = lines.empty() ? std::string() : lines[0];
    // The first line has the form id/name: "17/Main" gives appId 17 and the name "Main". Without a
    // slash the whole line is the name and appId is 0, which VerifyRTAppWithInstrument treats as
    // matching whatever id is expected.
    const std::size_t slash = first.find('/');
    if (slash == std::string::npos) {
        appId = 0;
        FVersionInfo->ApplicationName = first;
    } else {
        appId = Rtl::StrToIntDef(first.substr(0, slash), 0);
        FVersionInfo->ApplicationName = first.substr(slash + 1);
    }
    FVersionInfo->ApplicationVersion = lines.size() > 1 ? Rtl::Trim(lines[1]) : std::string();
    // -1 stays when the phase cannot be read or the reply is empty; a first line that is not a
    // number gives 0. A connection error here is traced and does not fail the whole query.
    FVersionInfo->ProjectPhaseId = -1;
    try {
        TransmitControlMessage(14, "?", reply, 2);
        std::vector<std::string> phase = SplitReplyLines(reply);
        if (!phase.empty()) FVersionInfo->ProjectPhaseId = Rtl::StrToIntDef(phase[0], 0);
    } catch (const TIaConnectionError& e) {
        TraceMessage("Error in Read Project Phase ID: " + e.Message());
    }
}

void TIaConnectionHandler::GetRTControllerInfo() {
    // Held from the query until the list is filled, so an older reply cannot overwrite a newer one
    // when two threads refresh. This fixes the lock order as control lock first, controller list
    // second; code holding the list's lock must not start a control transmission.
    std::lock_guard<std::recursive_mutex> guard(FControlLock);
    std::string reply;
    TransmitControlMessage(13, "?", reply, 2);
    TIaInstrumentControllers& c = FVersionInfo->Controllers();
    c.Lock();
    try {
        c.ReadFromStringList(SplitReplyLines(reply));
    } catch (...) {
        c.Unlock();
        throw;
    }
    c.Unlock();
}

void TIaConnectionHandler::UpdateVersionInfo() {
    NoConnectionOnSocketError([&] { GetRTControllerInfo(); });
}

void TIaConnectionHandler::GetRTMacAddress(std::string& mac) {
    std::string reply;
    TransmitControlMessage(12, "?", reply, 2);
    std::vector<std::string> lines = SplitReplyLines(reply);
    // The address is the fifth line of the reply. A shorter reply gives an empty text, which fails
    // the check in VerifyRTMacAddress when an address is expected.
    mac = lines.size() >= 5 ? lines[4] : std::string();
}

TVerifyRTMacAddressResp TIaConnectionHandler::VerifyRTMacAddress(std::string& currentMac) {
    GetRTMacAddress(currentMac);
    // A plain text comparison, so case and separators have to agree with the instrument's own
    // spelling. With the check switched off the address is still read and returned.
    if (InstrMacAddressCheck && InstrMacAddress != currentMac) return TVerifyRTMacAddressResp::vmaMacAddressRejected;
    return TVerifyRTMacAddressResp::vmaMacAddressAccepted;
}

TVerifyRTAppResp TIaConnectionHandler::VerifyRTAppWithInstrument(int appId, int expectedId) {
    bool fits = true;
    try {
        std::string reply;
        TransmitControlMessage(4, "?", reply, 2);
        // Anything but 1 on the first line means the application does not fit the hardware. An
        // unreadable answer falls back to 1 and a failed query leaves fits true, so missing
        // information does not start a programming run.
        fits = FirstLineNumber(reply, 1) == 1;
    } catch (const TIaConnectionError& e) {
        TraceMessage("Error in verify RT Application with Instrument: " + e.Message());
    }
    // An id of 0 means unknown and takes the value of the other one, so it cannot cause a
    // difference; two zeros are equal too.
    if (appId == 0) appId = expectedId;
    if (expectedId == 0) expectedId = appId;
    // Example with application 3 and expected 5: if the application fits its hardware, this is
    // another kind of instrument; if it does not fit, the wrong software is loaded and programming
    // may help. An application that is the expected one yet does not fit also means the wrong
    // instrument.
    if (fits) return appId == expectedId ? TVerifyRTAppResp::vraRTAppTypeOK : TVerifyRTAppResp::vraWrongInstrumentType;
    return appId != expectedId ? TVerifyRTAppResp::vraRTAppTypeMissmatch : TVerifyRTAppResp::vraWrongInstrumentType;
}

TVerifyRTAppVersionResp TIaConnectionHandler::VerifyRTAppVersion(TRTAppVersionCheckResult& result) {
    if (FVersionInfo->ApplicationName.find("VxWorks") != std::string::npos ||
        InstrSWVersionCheck == TIaCHSWVersionCheck::svcDisabled) {
        result = TRTAppVersionCheckResult::rvrOK;
        return TVerifyRTAppVersionResp::vrvVersionAccepted;
    }
    result = TRTAppVersionCheckResult::rvrNotDef;
    int cmp = 0;
    try {
        // The required version stands first, so a negative result means the installed one is newer
        // and a positive one that it is older. A version that cannot be compared is rejected with
        // rvrNotDef, and a rejection leads the control thread to programming.
        cmp = TIaSWVersion::Compare(FRequiredVersion, FVersionInfo->ApplicationVersion);
    } catch (const Rtl::Exception& e) {
        TraceMessage(std::string("VerifyRTAppVersion failed: ") + e.ClassName() + " - " + e.Message());
        return TVerifyRTAppVersionResp::vrvVersionRejected;
    }
    if (cmp < 0) {
        result = TRTAppVersionCheckResult::rvrNewerThanRequired;
        return InstrSWVersionCheck == TIaCHSWVersionCheck::svcNewerVersionAllowed
                   ? TVerifyRTAppVersionResp::vrvVersionAccepted
                   : TVerifyRTAppVersionResp::vrvVersionRejected;
    }
    if (cmp > 0) {
        result = TRTAppVersionCheckResult::rvrOlderThanRequired;
        return TVerifyRTAppVersionResp::vrvVersionRejected;
    }
    result = TRTAppVersionCheckResult::rvrOK;
    return TVerifyRTAppVersionResp::vrvVersionAccepted;
}

// ---- channels

#if !defined(TN_IA_SERVICE_BUILD)
void TIaConnectionHandler::CheckConnect(const std::string& channelName, const std::string& errorText) {
    if (errorText.empty()) return;
    // Splits the socket's error text "number, text": "10061, refused" on the data channel raises
    // number 10061 with "refused (Data channel)". The +2 skips the comma and the blank. Without a
    // comma the number is 0 and the text is empty.
    const std::size_t comma = errorText.find(',');
    int number = 0;
    std::string rest;
    if (comma != std::string::npos) {
        number = Rtl::StrToIntDef(errorText.substr(0, comma), 0);
        rest = comma + 2 <= errorText.size() ? errorText.substr(comma + 2) : std::string();
    }
    throw EIaSocketError(number, Printf("%s (%s)", rest, channelName));
}
#endif

// Discards frames that are already waiting on a freshly opened channel, so that a later request
// does not take an old frame for its reply. The loop ends when the receive raises, so the time-out
// is its normal end and is swallowed like other errors.
void TIaConnectionHandler::EatOpenMessages(TIaSocket& socket, const std::string& channelName, int seconds,
                                           int microseconds) {
    try {
        for (;;) {
            TIaSocketMessage m;
            socket.RecvMessageWithTimeout(seconds, microseconds, m);
            TraceMessage(Printf("Eat open message on %s: ", channelName) + std::to_string(m.MsgType) + " - " + m.Msg);
        }
    } catch (...) {
    }
}

void TIaConnectionHandler::OpenChannels(TIaTCPIPChannels channels) {
    struct {
        TIaTCPIPChannel Channel;
        TIaSocket* Socket;
        const char *Name, *Opened, *Eat;
    } table[] = {
        {TIaTCPIPChannel::licMessage, &MessageSocket, "Message Channel", "MessageChannel opened", "MessageChannel"},
        {TIaTCPIPChannel::licExeRun, &ExeRunSocket, "ExeRun Channel", "ExeRunChannel opened", "ExeRunChannel"},
        {TIaTCPIPChannel::licData, &DataSocket, "Data channel", "DataChannel opened", "DataChannel"},
        {TIaTCPIPChannel::licResource, &ResourceSocket, "Resource channel", "ResourceChannel opened",
         "ResourceChannel"},
    };
    for (auto& t : table) {
        // The channels come as a bit mask and are opened in table order. If one fails, the earlier
        // ones stay open; the error reaches TIaControlThread::Execute, whose disconnecting state
        // closes them.
        if (!(channels & ChannelBit(t.Channel))) continue;
#if defined(TN_IA_SERVICE_BUILD)
        t.Socket->SConnect();
#else
        CheckConnect(t.Name, t.Socket->SConnect());
#endif
        TraceMessage(t.Opened);
        // Waits 20 ms for leftovers, so four channels add some 80 ms when nothing is pending.
        EatOpenMessages(*t.Socket, t.Eat, 0, 20000);
    }
}

void TIaConnectionHandler::CloseChannels() {
    struct {
        TIaSocket* Socket;
        const char* Text;
    } table[] = {{&ExeRunSocket, "exerun channel closed"},
                 {&MessageSocket, "message channel closed"},
                 {&ResourceSocket, "resource channel closed"},
                 {&DataSocket, "data channel closed"}};
    for (auto& t : table)
        if (t.Socket->GetConnected()) {
            t.Socket->SClose();
            TraceMessage(t.Text);
        }
}

void TIaConnectionHandler::StartSubThread(std::shared_ptr<TIaCHThread> thread) {
    // The lambda's shared_ptr keeps the thread object alive until Execute returns, even after
    // StopSubThreads has dropped the handler's reference. As the thread is detached it cannot be
    // joined; the running counter takes the place of a join.
    std::thread([thread] { thread->Execute(); }).detach();
}

void TIaConnectionHandler::StartExeRunChannelHandler() {
    auto t = std::make_shared<TIaExeRunThread>(this);
    {
        std::lock_guard<std::mutex> guard(FSubThreadsLock);
        FExeRunThread = t;
    }
    // Counted before it starts, so that a stop right after finds it.
    IncSubThreadsRunning();
    StartSubThread(t);
}

void TIaConnectionHandler::StartMessageChannelHandler(bool onlyMessages) {
    auto t = std::make_shared<TIaMessageThread>(this, onlyMessages);
    {
        std::lock_guard<std::mutex> guard(FSubThreadsLock);
        FMessageThread = t;
    }
    IncSubThreadsRunning();
    StartSubThread(t);
}

void TIaConnectionHandler::StopSubThreads() {
    std::lock_guard<std::mutex> guard(FSubThreadsLock);
    // Terminating wakes a sub-thread from its pauses but not from a blocking receive; the caller
    // has to shut the sockets down as well before it waits for the threads to stop.
    if (FExeRunThread) FExeRunThread->Terminate();
    if (FMessageThread) FMessageThread->Terminate();
    FExeRunThread.reset();
    FMessageThread.reset();
}

// Must not run on a sub-thread, which counts itself off only at the end of Execute and would wait
// for itself.
void TIaConnectionHandler::WaitForSubThreadsStopped() {
    while (SubThreadsRunning() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TIaConnectionHandler::SetConnectionStatus(TIaControlThread* thread, TIaCHConnectionStatus status) {
    // The exchange gives exactly one previous value per change, so the event fires with the true
    // old status and not at all when the status stays the same. Errors of the event handler are
    // dropped so that they cannot disturb the state machine.
    const TIaCHConnectionStatus previous = FStatus.exchange(status);
    if (previous == status) return;
    try {
        if (OnConnectionStatusChanged) OnConnectionStatusChanged(this, thread, previous, status);
    } catch (...) {
    }
}

// ---- message thread

void TIaMessageThread::Execute() {
    // Sends the current time first, then receives frames and answers each with its own message
    // type and a sequence number. A lost connection is signalled once and the thread then waits
    // for its termination; other errors are reported and the loop goes on.
    TIaConnectionHandler& h = *FHandler;
    // The start counted it already (StartMessageChannelHandler).
    if (!h.OnMessageChannelData && !OnlyMessages) {
        h.DecSubThreadsRunning();
        return;
    }
    h.TraceMessage(std::string(ClassName()) + " started");
    try {
        h.MessageSocket.SendMessage(1, IaChannelDefs::FormatSetLANDateTime(Rtl::Now()));
    } catch (const EIaSocketError& e) {
        // After termination a socket error is just the effect of the shutdown in DoDisconnecting
        // and is not a lost connection. The same test guards the handlers below.
        if (!Terminated()) {
            h.SignalConnectionLost();
            h.TraceMessage(ThreadText("%s online failed: %s - %s", *this, e));
            WaitForTerminated();
        }
    }
    while (!Terminated()) {
        TIaSocketMessage m;
        int sequenceNr = 0;
        bool received = false;
        try {
            h.MessageSocket.RecvMessage(m);
            received = true;
            if (Terminated()) break;
            if (OnlyMessages) {
                // With no data handler in this mode, the sequence number for the answer is taken
                // from the frame's first line: a frame starting with "12" is answered "12", one
                // without a number there "0".
                sequenceNr = FirstLineNumber(m.Msg, 0);
                h.TraceMessage("MessageChannel Data: MsgType=" + std::to_string(m.MsgType) + ", Msg=" + m.Msg);
            } else if (h.OnMessageChannelData) {
                h.OnMessageChannelData(&h, this, m.MsgType, m.Msg, sequenceNr);
            }
            if (Terminated()) break;
            h.MessageSocket.SendMessage(m.MsgType, std::to_string(sequenceNr));
        } catch (const EIaSocketError& e) {
            if (Terminated()) break;
            h.SignalConnectionLost();
            h.TraceMessage(ThreadText("%s online failed: %s - %s", *this, e));
            WaitForTerminated();
#if !defined(TN_IA_SERVICE_BUILD)
        } catch (const ENoConnection& e) {
            if (Terminated()) break;
            h.SignalConnectionLost();
            h.TraceMessage(ThreadText("%s online failed: %s - %s", *this, e));
            WaitForTerminated();
#endif
        } catch (const Rtl::Exception& e) {
            const std::string text = ThreadText("%s exception %s - %s", *this, e) + "\r\n(MsgType: " +
                                     std::to_string(m.MsgType) + ", Msg: " + m.Msg + ")";
            h.TraceMessage(text);
            try {
                h.ErrorMessage(4, text);
            } catch (const Rtl::Exception& e2) {
                h.TraceMessage(std::string(e2.ClassName()) + " - " + e2.Message() + ": " + text);
            }
            // The frame was reported: it is still answered, or the instrument would wait for it for ever.
            if (received && !Terminated()) {
                try {
                    h.MessageSocket.SendMessage(m.MsgType, std::to_string(sequenceNr));
                } catch (const EIaSocketError&) {
                    h.SignalConnectionLost();
                }
            }
        }
    }
    h.TraceMessage(std::string(ClassName()) + " terminated");
    // The last use of the handler: once the counter reaches zero, the control thread may close the
    // sockets and the handler may be destroyed. Nothing touching h may follow.
    h.DecSubThreadsRunning();
}

// ---- exe-run thread

void TIaExeRunThread::Execute() {
    // Hands each received frame to the first of three takers: an order waiting for this type and
    // sequence id, the data event, or the list itself, which keeps the frame for a later
    // RecvExeRunMessage. The choice is made under the order list's lock.
    TIaConnectionHandler& h = *FHandler;
    h.TraceMessage(std::string(ClassName()) + " started");
    while (!Terminated()) {
        TIaSocketMessage m;
        try {
            h.ExeRunSocket.RecvMessage(m);
            if (Terminated()) break;
            int seq = -1;
            if (h.ExeRunChannelWithSequenceID) {
                std::vector<std::string> lines = SplitReplyLines(m.Msg);
                std::int32_t v = 0;
                // The reply carries its sequence id on the second line: 42 there gives 42. A
                // missing or unreadable line leaves -1.
                if (lines.size() >= 2 && Rtl::TryStrToInt(Rtl::Trim(lines[1]), v)) seq = v;
            }
            TIaExeRunOrderList& list = h.FOrders.LockList();
            try {
                // Looks just for orders still without a response, so a second frame with the same
                // type and id cannot overwrite a reply its caller has not yet collected.
                const int at = list.IndexOf(TIaExeRunOrderState::eosOrderWithoutResponse, m.MsgType, seq);
                if (at >= 0) {
                    TIaExeRunOrder* o = list.Items(at);
                    o->State = TIaExeRunOrderState::eosOrderDone;
                    o->Response = m.Msg;
                    o->SetEvent();
                } else if (h.OnExeRunChannelData) {
                    // Called with the order list locked: the handler must not wait for another
                    // thread that needs the list, for example one starting or ending an exe-run
                    // transmission.
                    h.OnExeRunChannelData(&h, this, m.MsgType, m.Msg);
                } else {
                    auto* kept = new TIaExeRunOrder(m.MsgType);
                    kept->State = TIaExeRunOrderState::eosOnlyResponse;
                    kept->SequenceID = seq;
                    kept->Response = m.Msg;
                    kept->SetEvent();
                    list.Add(kept);
                    // The count includes waiting orders, but only a kept reply is dropped, the
                    // oldest first. With a limit of 3 and three waiting orders, the reply just
                    // added is itself the oldest kept one and goes.
                    if (list.GetCount() > h.ExeRunOrderBufferSize) {
                        const int oldest = list.IndexOf(TIaExeRunOrderState::eosOnlyResponse);
                        if (oldest >= 0) {
                            TIaExeRunOrder* o = list.Items(oldest);
                            list.Remove(o);
                            h.TraceMessage("ExeRun thread eat not handled message " + std::to_string(o->MsgType) +
                                           ": " + o->Response);
                            delete o;
                        }
                    }
                }
            } catch (...) {
                // LockList has no guard object, so the lock is given back by hand before the error
                // moves on to the outer handlers.
                h.FOrders.UnlockList();
                throw;
            }
            h.FOrders.UnlockList();
        } catch (const EIaSocketError& e) {
            if (Terminated()) break;
            h.SignalConnectionLost();
            h.TraceMessage(ThreadText("%s online failed: %s - %s", *this, e));
            WaitForTerminated();
        } catch (const Rtl::Exception& e) {
            if (Terminated()) break;
            const std::string text = ThreadText("%s exception %s - %s", *this, e) + "\r\n(MsgType: " +
                                     std::to_string(m.MsgType) + ", Msg: " + m.Msg + ")";
            h.TraceMessage(text);
            try {
                h.ErrorMessage(3, text);
            } catch (const Rtl::Exception& e2) {
                h.TraceMessage(std::string(e2.ClassName()) + " - " + e2.Message() + ": " + text);
            }
        }
    }
    h.TraceMessage(std::string(ClassName()) + " terminated");
    TIaExeRunOrderList& list = h.FOrders.LockList();
    // No reply can come any more, so the waiting callers are woken and fail at once. Kept replies
    // are freed, which keeps answers of this connection from being taken for those of the next.
    list.ReleaseAllWaitingThreads();
    list.FreeAllWithState(TIaExeRunOrderState::eosOnlyResponse);
    h.FOrders.UnlockList();
    h.DecSubThreadsRunning();
}

// ---- control thread

std::string TIaControlThread::ConnectionStateToStr(TIaConnectionState state) {
    switch (state) {
    case TIaConnectionState::lcsInactive: return "InActive";
    case TIaConnectionState::lcsOffLine: return "OffLine";
    case TIaConnectionState::lcsCChannelConnected: return "ControlChannel connected";
    case TIaConnectionState::lcsAcceptedByInstrument: return "Connection accepted by Instrument";
    case TIaConnectionState::lcsConnectAllChannels: return "Connect all other channels";
    case TIaConnectionState::lcsProgramApp: return "ProgramApp";
    case TIaConnectionState::lcsProgramCtrl: return "ProgramCtrl";
    case TIaConnectionState::lcsHandleOnlyMessages: return "Handle only Messages";
    case TIaConnectionState::lcsOnLine: return "OnLine";
    case TIaConnectionState::lcsWaitingForOffLine: return "WaitingForOffLine";
    case TIaConnectionState::lcsDisconnecting: return "Disconnecting";
    }
    return "Unknown";
}

void TIaControlThread::SetState(TIaConnectionState state) {
    // FPrevious is set even when the state stays the same. A state's first pass therefore sees the
    // state it came from and later passes see the state itself, which is how DoOnLine and
    // DoHandleOnlyMessages start their threads just once.
    FPrevious = FState.load();
    if (state == FPrevious) return;
    FState.store(state);
    FHandler->TraceMessage("ConnectionHandler Connection state: " + ConnectionStateToStr(state));
    UpdateConnectionStatus();
}

void TIaControlThread::UpdateConnectionStatus() {
    using S = TIaConnectionState;
    using C = TIaCHConnectionStatus;
    C status = C::icsDisconnecting;
    switch (FState.load()) {
    case S::lcsInactive: status = C::icsInActive; break;
    case S::lcsOffLine: status = C::icsOffLine; break;
    case S::lcsCChannelConnected:
    case S::lcsAcceptedByInstrument:
    case S::lcsConnectAllChannels:
    case S::lcsProgramApp:
    case S::lcsProgramCtrl: status = C::icsConnecting; break;
    case S::lcsOnLine: status = C::icsOnline; break;
    // Handling only messages and waiting for offline are reported as disconnecting too, since no
    // normal work is possible in them.
    default: status = C::icsDisconnecting; break;
    }
    FHandler->SetConnectionStatus(this, status);
}

void TIaControlThread::SendOnlineCheckMsg() {
    std::string reply;
    // Talks to the socket directly instead of through TransmitControlMessage, so that in both
    // builds an EIaSocketError arrives with its ErrorCode, which DoCChannelConnected and
    // DoWaitingForOffline examine.
    std::lock_guard<std::recursive_mutex> guard(FHandler->FControlLock);
    FHandler->ControlSocket.TransmitMessage(0, "hi", reply, FHandler->OnlineCheckTimeout);
}

void TIaControlThread::Execute() {
    TIaConnectionHandler& h = *FHandler;
    h.FActive.store(true);
    Sleep(100);
    h.TraceMessage(std::string(ClassName()) + " started");
    h.FConnectionLost.store(false);
    SetState(TIaConnectionState::lcsOffLine);
    // After Terminate the loop goes on until the state is offline, so an open connection always
    // passes through disconnecting and its sub-threads are gone before the thread ends.
    while (!Terminated() || FState.load() != TIaConnectionState::lcsOffLine) {
        const TIaConnectionState current = FState.load();
        TIaConnectionState next = current;
        try {
            RunStateHandler(current, FPrevious, next);
            SetState(next);
            // Tested after each step: whatever state the handler chose, a termination or a loss
            // signalled by a sub-thread overrides it with disconnecting. Offline is left alone, as
            // there is nothing to take down.
            if (Terminated() || h.FConnectionLost.load()) {
                h.FConnectionLost.store(false);
                if (FState.load() != TIaConnectionState::lcsOffLine) SetState(TIaConnectionState::lcsDisconnecting);
            }
        } catch (const Rtl::Exception& e) {
            if (!Terminated()) {
                // The pauses limit how fast a failing connection is tried again: connection errors
                // wait 10 ms, protocol and unexpected errors a second. The unexpected ones are
                // also reported as error 2.
                if (dynamic_cast<const EIaSocketError*>(&e) || dynamic_cast<const TIaConnectionError*>(&e)) {
                    h.TraceMessage(ThreadText("%s online failed: %s - %s", *this, e));
                    Sleep(10);
                } else if (dynamic_cast<const EIaJQNProtocolError*>(&e)) {
                    h.TraceMessage(ThreadText("%s exception %s - %s", *this, e));
                    Sleep(1000);
                } else {
                    const std::string text = ThreadText("%s exception %s - %s", *this, e);
                    h.TraceMessage(text);
                    try {
                        h.ErrorMessage(2, text);
                    } catch (const Rtl::Exception& e2) {
                        h.TraceMessage(std::string(e2.ClassName()) + " - " + e2.Message() + ": " + text);
                    }
                    Sleep(1000);
                }
            }
            SetState(TIaConnectionState::lcsDisconnecting);
        }
    }
    h.ControlSocket.SClose();
    // Cleared before the last state change, so a listener told about the inactive status already
    // sees GetActive false.
    h.FActive.store(false);
    h.TraceMessage(std::string(ClassName()) + " terminated");
    SetState(TIaConnectionState::lcsInactive);
}

#if defined(TN_IA_SERVICE_BUILD)
void TIaControlThread::ConnectControlChannel() { FHandler->ControlSocket.SConnect(); }
#else
std::string TIaControlThread::ConnectControlChannel() { return FHandler->ControlSocket.SConnect(); }
#endif

void TIaControlThread::RunStateHandler(TIaConnectionState current, TIaConnectionState previous,
                                       TIaConnectionState& next) {
    // Each handler does one step of its state and sets next to leave it; untouched, next keeps the
    // current state and the step is repeated. A state without a handler is reported and ends the
    // communication.
    switch (current) {
    case TIaConnectionState::lcsOffLine: DoOffLine(previous, next); break;
    case TIaConnectionState::lcsCChannelConnected: DoCChannelConnected(previous, next); break;
    case TIaConnectionState::lcsAcceptedByInstrument: DoAcceptedByInstrument(previous, next); break;
    case TIaConnectionState::lcsConnectAllChannels: DoConnectAllChannels(previous, next); break;
    case TIaConnectionState::lcsProgramApp: DoProgramApp(previous, next); break;
    case TIaConnectionState::lcsProgramCtrl: DoProgramCtrl(previous, next); break;
    case TIaConnectionState::lcsHandleOnlyMessages: DoHandleOnlyMessages(previous, next); break;
    case TIaConnectionState::lcsOnLine: DoOnLine(previous, next); break;
    case TIaConnectionState::lcsWaitingForOffLine: DoWaitingForOffline(previous, next); break;
    case TIaConnectionState::lcsDisconnecting: DoDisconnecting(previous, next); break;
    default:
        FHandler->ErrorMessage(1, "Unhandled connection state: " + ConnectionStateToStr(current));
        FHandler->CloseCommunication();
        break;
    }
}

void TIaControlThread::DoOffLine(TIaConnectionState, TIaConnectionState& next) {
    TIaConnectionHandler& h = *FHandler;
    try {
        // A control socket may be left over from a failed first check, which comes back here
        // without passing through disconnecting.
        if (h.ControlSocket.GetConnected()) h.ControlSocket.SClose();
        if (Terminated()) return;
#if defined(TN_IA_SERVICE_BUILD)
        try {
            ConnectControlChannel();
        } catch (const EIaSocketError& e) {
            if (Terminated()) return;
            // For a retried error next is untouched, so after a second the loop comes here again.
            // Any other error is reported and terminates the thread, which then ends directly,
            // being offline already.
            if (RetriedConnectError(e.ErrorCode)) {
                Sleep(1000);
            } else {
                h.ErrorMessage(12, e.Message());
                h.CloseCommunication();
            }
            return;
        }
        h.EatOpenMessages(h.ControlSocket, "ControlChannel", 1, 0);
        next = TIaConnectionState::lcsCChannelConnected;
#else
        const std::string error = ConnectControlChannel();
        if (error.empty()) {
            h.EatOpenMessages(h.ControlSocket, "ControlChannel", 1, 0);
            next = TIaConnectionState::lcsCChannelConnected;
            return;
        }
        if (Terminated()) return;
        const std::size_t comma = error.find(',');
        // The error text starts with the number, so "10060, timed out" gives 10060 and is tried
        // again; a text without a comma gives 0 and ends the attempts.
        const int number = comma == std::string::npos ? 0 : Rtl::StrToIntDef(error.substr(0, comma), 0);
        const std::string rest =
            comma == std::string::npos || comma + 2 > error.size() ? std::string() : error.substr(comma + 2);
        if (RetriedConnectError(number)) {
            Sleep(1000);
        } else {
            h.ErrorMessage(12, rest);
            h.CloseCommunication();
        }
#endif
    } catch (const Rtl::Exception& e) {
        h.ErrorMessage(1, std::string(e.ClassName()) + ": " + e.Message());
        h.CloseCommunication();
    }
}

void TIaControlThread::DoCChannelConnected(TIaConnectionState, TIaConnectionState& next) {
    TIaConnectionHandler& h = *FHandler;
    try {
        SendOnlineCheckMsg();
        next = TIaConnectionState::lcsAcceptedByInstrument;
    } catch (const EIaSocketError& e) {
        // An abort right at the first check means the instrument took the connection and then
        // dropped it; that is reported as error 13 and not tried again. Other errors pause a
        // second. Going back to offline is enough in both cases, as no other channel is open yet.
        if (e.ErrorCode == 10053) {
            h.ErrorMessage(13, "");
            h.CloseCommunication();
        } else {
            h.TraceMessage("control thread: SendOnlineCheckMsg failed: " + e.Message());
            Sleep(1000);
        }
        next = TIaConnectionState::lcsOffLine;
    }
}

void TIaControlThread::DoAcceptedByInstrument(TIaConnectionState, TIaConnectionState& next) {
    TIaConnectionHandler& h = *FHandler;
    int appId = 0;
    h.GetRTAppInfo(appId);
    // The checks run from the most to the least basic: kind of instrument, MAC address,
    // application, version, slave controllers. The MAC check comes before the outcomes that lead
    // to programming, so an instrument with a rejected address is not programmed.
    const TVerifyRTAppResp app = h.VerifyRTAppWithInstrument(appId, h.InstrSWExpectedID);
    if (app == TVerifyRTAppResp::vraWrongInstrumentType) {
        h.ErrorMessage(6, "");
        next = TIaConnectionState::lcsWaitingForOffLine;
        return;
    }
    std::string mac;
    TRTAppVersionCheckResult result = TRTAppVersionCheckResult::rvrNotDef;
    if (h.VerifyRTMacAddress(mac) == TVerifyRTMacAddressResp::vmaMacAddressRejected) {
        char text[512];
        std::snprintf(text, sizeof text, "MACAddress: Current=%s, Expected=%s", mac.c_str(), h.InstrMacAddress.c_str());
        h.ErrorMessage(11, text);
        next = TIaConnectionState::lcsWaitingForOffLine;
    } else if (app == TVerifyRTAppResp::vraRTAppTypeMissmatch) {
        next = TIaConnectionState::lcsProgramApp;
    } else if (h.VerifyRTAppVersion(result) == TVerifyRTAppVersionResp::vrvVersionRejected) {
        next = TIaConnectionState::lcsProgramApp;
    } else {
        h.GetRTControllerInfo();
        TIaInstrumentControllers& c = h.VersionInfo().Controllers();
        c.Lock();
        // Only the downloadable controllers count. A software mismatch among them leads to
        // programming, while an access error is reported and leaves just the message channel in
        // use.
        const TIaOverallControllerStatus overall = c.GetOverallStatus(TIaControllerKind::ctkDownloadable);
        c.Unlock();
        switch (overall) {
        case TIaOverallControllerStatus::ocsOK: next = TIaConnectionState::lcsConnectAllChannels; break;
        case TIaOverallControllerStatus::ocsSWMissmatch: next = TIaConnectionState::lcsProgramCtrl; break;
        case TIaOverallControllerStatus::ocsAccessError:
            h.ErrorMessage(5, "");
            next = TIaConnectionState::lcsHandleOnlyMessages;
            break;
        }
    }
}

void TIaControlThread::DoConnectAllChannels(TIaConnectionState, TIaConnectionState& next) {
    FHandler->OpenChannels(ChannelBit(TIaTCPIPChannel::licMessage) | ChannelBit(TIaTCPIPChannel::licExeRun) |
                           ChannelBit(TIaTCPIPChannel::licResource) | ChannelBit(TIaTCPIPChannel::licData));
    next = TIaConnectionState::lcsOnLine;
}

void TIaControlThread::DoProgramming(TIaCHProgramWhat what, int& attempts, TIaConnectionState& next) {
    TIaConnectionHandler& h = *FHandler;
    // One programming run is tried per mismatch. Starting with attempts at 0, the run raises it to
    // 1 and the state goes offline; if the reconnect still finds the mismatch, error 7 or 8 is
    // reported, attempts returns to 0 and the thread waits for the instrument to go offline.
    // Without an OnBeforeProgramming handler the error comes at once.
    if (h.OnBeforeProgramming && attempts <= 0) {
        next = TIaConnectionState::lcsOffLine;
        // Programming uses connections of its own, so the control channel is given up first; next
        // is offline so that the result is checked through a fresh connection.
        h.ControlSocket.SClose();
        try {
            DoProgram(what, next);
        } catch (...) {
            // A run that raises counts as well, otherwise a failing event handler would be called
            // again after each reconnect.
            ++attempts;
            throw;
        }
        ++attempts;
    } else {
        next = TIaConnectionState::lcsWaitingForOffLine;
        attempts = 0;
        if (what == TIaCHProgramWhat::prwRTApp) h.ErrorMessage(7, "Required Version: " + h.GetInstrSWRequiredVersion());
        else h.ErrorMessage(8, "");
    }
}

void TIaControlThread::DoProgramApp(TIaConnectionState, TIaConnectionState& next) {
    DoProgramming(TIaCHProgramWhat::prwRTApp, FAppAttempts, next);
}

void TIaControlThread::DoProgramCtrl(TIaConnectionState, TIaConnectionState& next) {
    DoProgramming(TIaCHProgramWhat::prwControllers, FCtrlAttempts, next);
}

void TIaControlThread::DoProgram(TIaCHProgramWhat what, TIaConnectionState& next) {
    TIaConnectionHandler& h = *FHandler;
    const bool app = what == TIaCHProgramWhat::prwRTApp;
    TIaProgramInstrument programmer(h.InstrRQCPUType == TIaRQCPUType::ictCPU51 ? TSupportedRQCPUType::sctCPU51
                                                                                : TSupportedRQCPUType::sctCPU38);
    std::string file;
    bool doProgram = true;
    // The handler supplies the description file and may refuse the run through doProgram. A
    // refusal still counts as an attempt, so the next mismatch is reported instead of asked about
    // again.
    h.OnBeforeProgramming(&h, this, what, file, doProgram);
    if (!doProgram) {
        next = TIaConnectionState::lcsOffLine;
        return;
    }
    programmer.IPAddress = h.GetInstrIPAddress();
    programmer.DatFileName = file;
    programmer.Clock = h.ProgramClock;
    programmer.ControlCommands->Port = h.ProgramControlPort;
    programmer.OnProgrammingMessage = [this](void*, const std::string& m) { ProgramMessage(m); };
    programmer.OnProgrammingProgress = [this](void*, int p) { ProgramProgress(p); };
    try {
        h.TraceMessage((app ? "Program system sw: " : "Program controllers: ") + file);
        if (app) programmer.ProgramApplication();
        else programmer.ProgramControllers();
        h.TraceMessage(app ? "Program system sw passed" : "Program controllers passed");
    } catch (const Rtl::Exception& e) {
        h.TraceMessage(std::string(app ? "Program system sw failed (" : "Program controllers failed (") +
                       e.ClassName() + ": " + e.Message() + ")");
        h.ErrorMessage(app ? 9 : 10, std::string(e.ClassName()) + ": " + e.Message());
    }
    if (h.OnAfterProgramming) h.OnAfterProgramming(&h, this, what);
}

void TIaControlThread::ProgramMessage(const std::string& text) {
    if (FHandler->OnProgrammingMessage) FHandler->OnProgrammingMessage(FHandler, this, text);
}

void TIaControlThread::ProgramProgress(int pos) {
    if (FHandler->OnProgrammingProgress) FHandler->OnProgrammingProgress(FHandler, this, pos);
}

void TIaControlThread::DoHandleOnlyMessages(TIaConnectionState previous, TIaConnectionState&) {
    TIaConnectionHandler& h = *FHandler;
    // Just the first pass opens the channel and starts the thread. Later passes check the line
    // once a second, and a failing check or a lost signal ends the state.
    if (previous != TIaConnectionState::lcsHandleOnlyMessages) {
        h.OpenChannels(ChannelBit(TIaTCPIPChannel::licMessage));
        h.StartMessageChannelHandler(true);
    }
    Sleep(1000);
    if (Terminated()) return;
    SendOnlineCheckMsg();
}

void TIaControlThread::DoOnLine(TIaConnectionState previous, TIaConnectionState&) {
    TIaConnectionHandler& h = *FHandler;
    if (previous == TIaConnectionState::lcsConnectAllChannels) {
        // Being online proves that the software fits, so a later mismatch gets a programming run
        // of its own again.
        FAppAttempts = 0;
        FCtrlAttempts = 0;
        h.StartExeRunChannelHandler();
        h.StartMessageChannelHandler(false);
    }
    Sleep(1000);
    if (Terminated()) return;
    SendOnlineCheckMsg();
    // The check above stays outside this block: its error has to reach Execute and end the
    // connection, whereas an error of the event's listener must not.
    try {
        h.DoOnOnlineChecked(this, Rtl::Now());
    } catch (...) {
    }
}

void TIaControlThread::DoWaitingForOffline(TIaConnectionState, TIaConnectionState&) {
    TIaConnectionHandler& h = *FHandler;
    // Holds the thread here after a refusal so that the same instrument is not connected and
    // reported over and over. The state ends when a check fails, as when the instrument is
    // switched off; after that everything is examined anew.
    Sleep(1000);
    if (Terminated()) return;
    if (h.ControlSocket.GetConnected()) {
        SendOnlineCheckMsg();
        return;
    }
#if defined(TN_IA_SERVICE_BUILD)
    try {
        ConnectControlChannel();
        SendOnlineCheckMsg();
    } catch (const EIaSocketError& e) {
        // An abort shows that the instrument is still there, so the socket is closed and the
        // waiting goes on. Other errors mean it has gone and pass to Execute.
        if (e.ErrorCode != 10053) throw;
        h.ControlSocket.SClose();
    }
#else
    const std::string error = ConnectControlChannel();
    // An empty text, meaning connected, parses as 0 and goes on to the check. So does any other
    // error number, where the check's own outcome then decides.
    if (Rtl::StrToIntDef(error.substr(0, error.find(',')), 0) == 10053) h.ControlSocket.SClose();
    else SendOnlineCheckMsg();
#endif
}

void TIaControlThread::DoDisconnecting(TIaConnectionState, TIaConnectionState& next) {
    TIaConnectionHandler& h = *FHandler;
    // Set before the work begins, so the state machine gets to offline even when a step below
    // raises.
    next = TIaConnectionState::lcsOffLine;
    try {
        // Terminated first, then shut down: the errors the shutdown causes in the sub-threads then
        // find them terminated and are not signalled as another lost connection.
        h.StopSubThreads();
        // The sub-threads' sockets are shut down to end their calls and closed only when the threads are gone:
        // a socket number closed under a running receive could already belong to the next connection.
        for (TIaSocket* socket : {&h.ExeRunSocket, &h.MessageSocket, &h.ResourceSocket, &h.DataSocket})
            socket->SShutdown();
        h.WaitForSubThreadsStopped();
        h.CloseChannels();
        h.ControlSocket.SClose();
    } catch (const Rtl::Exception& e) {
        h.TraceMessage(std::string("Control thread disconnecting failed: ") + e.ClassName() + " - " + e.Message());
    }
}

} // namespace TN_IA_NAMESPACE
