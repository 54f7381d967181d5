// The controller, its information record, instrument versions, the host environment and the controller's
// thread events.

#include "instrument/xrl/impXRL.h"

#include "foundation/base/objects/QblExceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Kernel.h"

#include <charconv>
#include <clocale>

namespace DeviceModel::impXRL {

using namespace intXRL;

// ---- TControllerInfo

std::string TControllerInfo::Read(const std::string& field) {
    // The result is copied before the lock is released, so a concurrent Write cannot change the
    // string halfway through.
    std::lock_guard lock(FLock);
    return field;
}

void TControllerInfo::Write(std::string& field, const std::string& value) {
    std::lock_guard lock(FLock);
    if (field != value) field = value;
}

void TControllerInfo::Clear() {
    // One lock covers all four fields, so no reader gets in between the single clears.
    std::lock_guard lock(FLock);
    FControllerID.clear();
    FControllerType.clear();
    FFWVersion.clear();
    FHWVersion.clear();
}

// ---- TInstrumentVersion

double TInstrumentVersion::GetVersion() {
    // Major 2 and minor 5 give the text "2.5" and the value 2.5. The point is fixed because
    // from_chars does not follow the locale. Text that is not consumed to its end, as with a
    // negative minor number, gives 0.
    const std::string text = std::to_string(FMajorVersion) + "." + std::to_string(FMinorVersion);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::string TInstrumentVersion::GetVersionString() {
    const std::lconv* conv = std::localeconv();
    // For display the decimal separator of the current C locale is used, so 2 and 5 read "2,5"
    // where that is a comma. A point stands in when the locale supplies none.
    const std::string separator = conv && conv->decimal_point && *conv->decimal_point ? conv->decimal_point : ".";
    return Core::Format("%d%s%d", {FMajorVersion, separator, FMinorVersion});
}

// ---- THostEnv

THostEnv::THostEnv()
    : FControllers(Rtl::New<Rtl::TInterfaceList>()), FInstrumentVersions(Rtl::New<Rtl::TInterfaceList>()) {
    // The lists are held through plain pointers, so the reference taken here is given back by hand
    // in the destructor.
    FControllers->_AddRef();
    FInstrumentVersions->_AddRef();
}

THostEnv::~THostEnv() {
    FControllers->_Release();
    FInstrumentVersions->_Release();
}

std::vector<Rtl::Intf<IController>> THostEnv::GetControllers() {
    std::vector<Rtl::Intf<IController>> result;
    // The list is locked so that count and items belong together. The caller gets a copy holding
    // its own references and can go through it while controllers are added or removed.
    FControllers->Lock();
    for (int i = 0; i < FControllers->Count(); ++i) result.push_back(Rtl::Supports<IController>(FControllers->Get(i)));
    FControllers->Unlock();
    return result;
}

std::int32_t THostEnv::GetInstrumentVersionCount() { return FInstrumentVersions->Count(); }

Rtl::Intf<IInstrumentVersion> THostEnv::GetInstrumentVersions(std::int32_t aIndex) {
    return Rtl::Supports<IInstrumentVersion>(FInstrumentVersions->Get(aIndex));
}

void THostEnv::ControllerConnected(IController* aController) {
    if (!aController) return;
    FControllers->Add(aController);
    // TController calls this after its state has become csConnected, so the handler sees the
    // changes from there on, beginning with a move to csActive.
    aController->AddStateChangeHandler(TControllerStateChangeMethod::Bind<&THostEnv::StateChanged>(this));
}

void THostEnv::ControllerDisconnected(IController* aController) {
    if (!aController) return;
    FControllers->Remove(aController);
    aController->RemoveStateChangeHandler(TControllerStateChangeMethod::Bind<&THostEnv::StateChanged>(this));
}

// A controller that leaves the active state for any other state is no longer counted: a disconnect from the
// active state passes through csDisconnecting and would otherwise leave the count one too high.
void THostEnv::StateChanged(IController*, TControllerState aOldState, TControllerState aNewState) {
    if (aOldState == csConnected && aNewState == csActive) ++FActiveCount;
    else if (aOldState == csActive && aNewState != csActive) --FActiveCount;
}

void THostEnv::DetachControllers() {
    // Works on the copy from GetControllers, since each Disconnect comes back through
    // ControllerDisconnected and removes its entry from the list.
    for (const auto& controller : GetControllers())
        if (controller && controller->GetConnected()) controller->Disconnect();
    FControllers->Clear();
}

// No detection takes place here: the answer is false and the information argument is left
// untouched.
bool THostEnv::DetectController(const std::string&, Rtl::Intf<IControllerInfo>&) { return false; }

std::int32_t THostEnv::IndexOfInstrumentVersion(const std::string& aName) {
    // Callers that already hold this lock call in here, so it has to be re-entrant for the same
    // thread. The index stays reliable just as long as the caller holds the lock itself.
    FInstrumentVersions->Lock();
    std::int32_t found = -1;
    for (int i = 0; i < FInstrumentVersions->Count() && found < 0; ++i) {
        auto version = Rtl::Supports<IInstrumentVersion>(FInstrumentVersions->Get(i));
        // The comparison ignores case, so "abc" finds an entry named "ABC". The first match ends
        // the search, and -1 means none.
        if (version && Rtl::SameText(version->GetName(), aName)) found = i;
    }
    FInstrumentVersions->Unlock();
    return found;
}

Rtl::Intf<IInstrumentVersion> THostEnv::InstrumentVersionByName(const std::string& aName) {
    const std::int32_t index = IndexOfInstrumentVersion(aName);
    return index < 0 ? Rtl::Intf<IInstrumentVersion>() : GetInstrumentVersions(index);
}

std::int32_t THostEnv::RegisterInstrumentVersion(IInstrumentVersion* aVersion) {
    if (!aVersion) return -1;
    // The lock spans the lookup and the change, so two threads registering the same name cannot
    // both add it. A known name is replaced in place and keeps its index; a new one goes to the
    // end.
    FInstrumentVersions->Lock();
    std::int32_t index = IndexOfInstrumentVersion(aVersion->GetName());
    if (index >= 0) FInstrumentVersions->Put(index, aVersion);
    else index = FInstrumentVersions->Add(aVersion);
    FInstrumentVersions->Unlock();
    return index;
}

std::int32_t THostEnv::UnregisterInstrumentVersion(const std::string& aName) {
    FInstrumentVersions->Lock();
    const std::int32_t index = IndexOfInstrumentVersion(aName);
    // Later entries move down by one: after index 1 of three is deleted, the former index 2 is 1.
    // The index returned is the one the entry had before, or -1 for an unknown name.
    if (index >= 0) FInstrumentVersions->Delete(index);
    FInstrumentVersions->Unlock();
    return index;
}

// ---- TControllerThreadEventObject

void TControllerThreadEventObject::DoDispatchEvent() {
    BaseRuntime::TQblThreadEvent::DoDispatchEvent();
    // The base class dispatch comes first; an event without a controller ends there.
    if (FController) FController->HandleDispatchedEvent(static_cast<IControllerThreadEvent*>(this));
}

// ---- TController

namespace {
// Holds the controller's connect lock for a scope.
struct TConnectGuard {
    Core::THandle Mutex;
    explicit TConnectGuard(Core::THandle mutex) : Mutex(mutex) {
        // The mutex can be taken again by the thread that owns it. Connect relies on this when it
        // calls ExecuteConnect directly, as both take the lock. Each successful wait needs its own
        // release, which the destructor provides.
        if (Core::WaitForSingleObject(Mutex, Core::INFINITE) == Core::WAIT_FAILED) Core::RaiseLastOSError();
    }
    ~TConnectGuard() { Core::ReleaseMutex(Mutex); }
};

struct TReadGuard {
    BaseRuntime::TRTL_MREWSync* Sync;
    // The scope form releases the lock on exceptions as well; a missed StopReading would block
    // later writers for good.
    explicit TReadGuard(BaseRuntime::TRTL_MREWSync* sync) : Sync(sync) { Sync->StartReading(); }
    ~TReadGuard() { Sync->StopReading(); }
};

struct TWriteGuard {
    BaseRuntime::TRTL_MREWSync* Sync;
    explicit TWriteGuard(BaseRuntime::TRTL_MREWSync* sync) : Sync(sync) { Sync->StartWriting(); }
    ~TWriteGuard() { Sync->StopWriting(); }
};
} // namespace

TController::TController()
    : FConnectLock(Core::CreateMutex(false)), FActivities(Rtl::New<Rtl::TInterfaceList>()),
      FControllerInfo(Rtl::New<TControllerInfo>()), FStateSync(Rtl::New<BaseRuntime::TRTL_MREWSync>()) {
    if (!FConnectLock) Core::RaiseLastOSError();
    FActivities->_AddRef();
}

void TController::Constructed() {
    BaseRuntime::TIntfPersistent::Constructed();
    // The result may be null: Connect refuses to start without a transmitter, and IOPortChanged
    // does nothing then.
    FTransmitter = CreateTransmitter();
}

void TController::BeforeDestruction() {
    BaseRuntime::TIntfPersistent::BeforeDestruction();
    try {
        // The order matters: the activities are aborted first, then their threads are ended, and
        // the transmitter goes last because the activities read packets from it.
        CleanupActivities();
    } catch (...) {
        // Destruction goes on: the threads below are stopped whatever the activities did.
    }
    {
        std::lock_guard lock(FThreadsLock);
        TGenericActivityThread::TerminateWaitFreeAndNil(FConnectThread);
        TGenericActivityThread::TerminateWaitFreeAndNil(FMsgActivityThread);
    }
    if (FTransmitter) {
        FTransmitter->SetActive(false);
        FTransmitter = nullptr;
    }
}

TController::~TController() {
    FControllerInfo = nullptr;
    FActivities->_Release();
    // The connect lock can be closed here because BeforeDestruction has already ended the
    // controller's threads that might wait for it.
    Core::CloseHandle(FConnectLock);
    FStateSync->Free();
}

// The first time is how long an activity gets to end after a request, the second how long after
// being forced and again after its thread is terminated. CleanupActivities reads both for each
// activity, so a change takes effect from the next wait.
void TController::SetAbortWaitTimes(std::uint32_t aWaitMs, std::uint32_t aForceMs) {
    FAbortWaitMs.store(aWaitMs);
    FAbortForceMs.store(aForceMs);
}

bool TController::GetConnected() {
    // The state is read once, so both comparisons judge the same value. csOnline does not count as
    // connected.
    const TControllerState state = GetState();
    return state == csConnected || state == csActive;
}

TControllerState TController::GetState() {
    // The value is atomic, but the read lock makes the caller wait for a writer such as SetIOPort
    // to finish its whole change.
    TReadGuard guard(FStateSync);
    return FState.load();
}

Rtl::Intf<IControllerInfo> TController::GetControllerInfo() { return FControllerInfo; }

Rtl::Intf<IControllerActivity> TController::GetCurrentActivity() {
    std::lock_guard lock(FFieldsLock);
    return FCurrentActivity;
}

void TController::SetCurrentActivity(IControllerActivity* value) {
    std::lock_guard lock(FFieldsLock);
    FCurrentActivity = value;
}

Rtl::Intf<IInstrumentVersion> TController::GetInstrumentVersion() {
    std::lock_guard lock(FFieldsLock);
    return FInstrumentVersion;
}

void TController::SetInstrumentVersion(IInstrumentVersion* value) {
    std::lock_guard lock(FFieldsLock);
    FInstrumentVersion = value;
}

Rtl::Intf<IHostEnv> TController::GetHostEnv() {
    // The state lock is taken before the fields lock. Code that needs both has to keep this order,
    // or two threads could block each other.
    TReadGuard guard(FStateSync);
    std::lock_guard lock(FFieldsLock);
    return FHostEnv;
}

void TController::SetHostEnv(IHostEnv* value) {
    std::lock_guard lock(FFieldsLock);
    FHostEnv = value;
}

Rtl::Intf<intAnyPort::IIOPort> TController::GetIOPort() {
    TReadGuard guard(FStateSync);
    return FIOPort;
}

void TController::SetIOPort(intAnyPort::IIOPort* value) {
    TWriteGuard guard(FStateSync);
    // Setting the same port again does nothing, so IOPortChanged is called for real changes alone.
    if (FIOPort.get() == value) return;
    // Keeps the old port alive until IOPortChanged has returned, as the assignment below gives up
    // the controller's own reference.
    Rtl::Intf<intAnyPort::IIOPort> previous = FIOPort;
    FIOPort = value;
    IOPortChanged(previous.get());
}

void TController::IOPortChanged(intAnyPort::IIOPort*) {
    // Runs under the write lock taken in SetIOPort, which is why FIOPort is read directly here
    // instead of through GetIOPort.
    if (!FTransmitter) return;
    // A transmitter that accepts any port is preferred. The streaming interface is tried
    // otherwise, and needs both a streaming port and a transmitter that takes one.
    if (auto aware = Rtl::Supports<intAnyPort::IPortAware>(FTransmitter)) {
        aware->SetPort(FIOPort.get());
    } else if (auto streaming = Rtl::Supports<intAnyPort::IStreamingPort>(FIOPort)) {
        if (auto streamingAware = Rtl::Supports<intAnyPort::IStreamingPortAware>(FTransmitter))
            streamingAware->SetStreamingPort(streaming.get());
    }
}

Rtl::Intf<BaseRuntime::IQblDispatcherThread> TController::GetDispatcher() {
    TReadGuard guard(FStateSync);
    return FDispatcher;
}

void TController::SetDispatcher(BaseRuntime::IQblDispatcherThread* value) {
    TWriteGuard guard(FStateSync);
    if (FDispatcher.get() != value) FDispatcher = value;
}

// The getters copy the handler under the fields lock and the callers invoke the copy afterwards. A
// handler may thus replace itself, and the call in progress goes on with the old copy.
#define TN_CONTROLLER_EVENT(Type, Name)                                                                     \
    Type TController::Get##Name() {                                                                         \
        std::lock_guard lock(FFieldsLock);                                                                  \
        return F##Name;                                                                                     \
    }                                                                                                       \
    void TController::Set##Name(const Type& value) {                                                        \
        std::lock_guard lock(FFieldsLock);                                                                  \
        F##Name = value;                                                                                    \
    }
TN_CONTROLLER_EVENT(TActivityStateChangeMethod, OnActivityStateChange)
TN_CONTROLLER_EVENT(TPacketMethod, OnHandlingReceivedPacket)
TN_CONTROLLER_EVENT(TPacketErrorMethod, OnPacketError)
TN_CONTROLLER_EVENT(TControllerStateChangeMethod, OnStateChange)
TN_CONTROLLER_EVENT(TPacketMethod, OnSendingPacket)
#undef TN_CONTROLLER_EVENT

void TController::AddStateChangeHandler(const TControllerStateChangeMethod& aHandler) {
    std::lock_guard lock(FHandlersLock);
    // The collection is created with the first handler, so a controller nobody listens to has none
    // and SetState returns early.
    if (!FStateChangeHandlers)
        FStateChangeHandlers = Rtl::Intf<BaseRuntime::IHandlerCollection>(Rtl::New<BaseRuntime::THandlerCollection>());
    FStateChangeHandlers->Add(BaseRuntime::TMethodRecord(aHandler));
}

void TController::RemoveStateChangeHandler(const TControllerStateChangeMethod& aHandler) {
    std::lock_guard lock(FHandlersLock);
    const BaseRuntime::TMethodRecord record(aHandler);
    // Removing a handler that was not added is not an error.
    if (FStateChangeHandlers && FStateChangeHandlers->Contains(record)) FStateChangeHandlers->Remove(record);
}

void TController::SetState(TControllerState value) {
    TControllerState old;
    {
        TWriteGuard guard(FStateSync);
        // The write lock covers the exchange alone. Notification follows under a read lock, so
        // handlers can call GetState.
        old = FState.exchange(value);
    }
    TReadGuard guard(FStateSync);
    // Setting the current state again notifies nobody.
    if (old == value) return;
    // The idle activity starts when connecting begins, ahead of the handlers, so that packets
    // arriving during the connect are processed.
    if (value == csConnecting && GetProcessMsgOnIdle()) StartProcessMsgActivity();
    Rtl::Intf<BaseRuntime::IHandlerCollection> handlers;
    {
        std::lock_guard lock(FHandlersLock);
        // The reference is copied and the lock released before the handlers run, so a handler may
        // add or remove handlers itself.
        handlers = FStateChangeHandlers;
    }
    if (!handlers) return;
    auto snapshot = handlers->Iterator();
    for (std::int32_t i = 0; i < snapshot->GetCount(); ++i) {
        BaseRuntime::TMethodRecord record;
        snapshot->GetItem(i, record);
        // The handlers get the old and new value of this call, which need not be what GetState
        // returns by then if another thread has changed the state since.
        record.As<void(IController*, TControllerState, TControllerState)>()(this, old, value);
    }
}

void TController::Connect(IHostEnv* aHostEnv, bool aThreaded, bool aIgnoreErrors) {
    // A previous connect thread is waited for before the lock is taken: its work may still be waiting for it.
    {
        std::lock_guard lock(FThreadsLock);
        TGenericActivityThread::TerminateWaitFreeAndNil(FConnectThread);
    }
    TConnectGuard guard(FConnectLock);
    // A controller that is connecting, connected or disconnecting is left as it is, without an
    // error.
    if (GetState() != csDisconnected) return;
    if (!FTransmitter)
        throw EController(Core::Format("%s cannot connect: the controller has no packet transmitter!", {ClassName()}));
    // Has to come before ExecuteConnect, which returns without doing anything unless the state is
    // csConnecting.
    SetState(csConnecting);
    if (!aThreaded) {
        // Runs on the caller's thread, and errors reach the caller directly; aIgnoreErrors has an
        // effect on a threaded connect alone.
        ExecuteConnect(aHostEnv);
        return;
    }
    Rtl::Intf<IConnectActivity> activity(Rtl::New<TConnectActivity>(this, aHostEnv));
    activity->SetOnExecuteConnect(TExecuteConnectMethod::Bind<&TController::ExecuteConnect>(this));
    activity->SetIgnoreErrors(aIgnoreErrors);
    std::lock_guard lock(FThreadsLock);
    TGenericActivityThread::TerminateWaitFreeAndNil(FConnectThread);
    // The new thread runs ExecuteConnect, which waits for the connect lock until this method
    // returns. A threaded Connect therefore comes back before the connection exists, and the
    // caller learns the outcome from later state changes.
    FConnectThread = Rtl::New<TGenericActivityThread>(activity.get());
    FConnectThread->Resume();
    FConnectThread->WaitForExecuting();
}

void TController::ExecuteConnect(IHostEnv* aHostEnv) {
    TConnectGuard guard(FConnectLock);
    // A Disconnect may have got the lock first while the connect thread was waiting for it; there
    // is nothing left to do then.
    if (GetState() != csConnecting) return;
    if (!aHostEnv) throw EController("Invalid argument, no host environment provided with call to Controller.Connect!");
    auto port = GetIOPort();
    // A controller without a port can connect too. Opening comes before the transmitter is
    // activated, and a failure here leaves the method before the steps that are undone below.
    if (port) port->Open();
    const TControllerState oldState = GetState();
    auto oldHost = GetHostEnv();
    FTransmitter->SetActive(true);
    try {
        SetHostEnv(aHostEnv);
        DoConnect();
        // With a synchronous connect, the return of DoConnect means the connection stands.
        // Otherwise DoConnected has to be called later, when the connection has been confirmed.
        if (GetSynchronousConnect()) DoConnected();
    } catch (...) {
        SetState(oldState);
        // Host environment, transmitter and port are undone in the reverse order of their setup,
        // and the error then goes on to the caller.
        SetHostEnv(oldHost.get());
        FTransmitter->SetActive(false);
        if (port) port->Close();
        throw;
    }
}

void TController::DoConnected() {
    SetState(csConnected);
    if (auto host = GetHostEnv()) host->ControllerConnected(this);
}

void TController::DoDisconnected() {
    // The state changes before the host is told, as the host removes its state handler in
    // ControllerDisconnected and would otherwise miss this last change.
    SetState(csDisconnected);
    if (auto host = GetHostEnv()) host->ControllerDisconnected(this);
}

void TController::Disconnect() {
    TConnectGuard guard(FConnectLock);
    const TControllerState state = GetState();
    if (state == csDisconnected) {
        // A controller whose connection was lost may still hold an idle activity that waits for the connect; its
        // thread and the activity hold the controller, so nothing else would ever end them.
        CleanupActivities();
        std::lock_guard lock(FThreadsLock);
        TGenericActivityThread::TerminateWaitFreeAndNil(FMsgActivityThread);
        return;
    }
    // This leaves out a controller that is already disconnecting. A nested call from the same
    // thread gets through the lock, as the mutex is re-entrant, and ends here.
    if (state != csConnecting && state != csOnline && state != csConnected && state != csActive) return;
    if (state == csActive) {
        auto current = GetCurrentActivity();
        // The running activity gets its request while the state is still csActive.
        // CleanupActivities below then waits for it.
        if (current && current->GetIsActive()) current->RequestAbort();
    }
    // Each group of steps below has its own try block, so a failure in one does not keep the next
    // from running. The first error is kept and rethrown at the end, when the port and the host
    // have had their turn.
    std::exception_ptr failure;
    try {
        SetState(csDisconnecting);
        CleanupActivities();
        DoDisconnect();
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        if (FTransmitter) FTransmitter->SetActive(false);
        FControllerInfo->Clear();
        SetInstrumentVersion(nullptr);
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        if (auto port = GetIOPort()) port->Close();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    try {
        DoDisconnected();
    } catch (...) {
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

void TController::CleanupActivities() {
    std::vector<Rtl::Intf<IControllerActivity>> snapshot;
    FActivities->Lock();
    // A copy is needed because an ending activity removes itself from the list through
    // ActivityStateChange. Holding the list lock during the waits below would block that removal
    // and so the end being waited for.
    for (int i = 0; i < FActivities->Count(); ++i) snapshot.push_back(Rtl::Supports<IControllerActivity>(FActivities->Get(i)));
    FActivities->Unlock();
    for (const auto& activity : snapshot) {
        if (!activity || !activity->GetIsActive()) continue;
        try {
            activity->RequestAbort();
        } catch (const EActivity&) {
            continue; // it ended between the look and the request
        }
        // The waits come one after another and their times add up. With 1000 and 500 ms one
        // activity can take 2000 ms, and three that do not respond take 6000 ms.
        activity->WaitForAbortedActivity(FAbortWaitMs.load(), FAbortForceMs.load());
    }
    FActivities->Clear();
}

void TController::ActivityStateChange(IControllerActivity* aActivity, bool aStarted) {
    if (!FActivities) throw EController("Called ActivityStatusChanged with an unassigned Activity queue!!!");
    // The idle activity reports here as well and must neither stop nor restart itself.
    const bool idle = static_cast<bool>(Rtl::Supports<IProcessMsgActivity>(aActivity));
    if (aStarted) {
        // The idle activity is stopped for another one just when the controller is connected. A
        // connect activity starts while the state is csConnecting, so idle processing goes on
        // beside it.
        if (GetConnected() && GetProcessMsgOnIdle() && !idle) StopProcessMsgActivity();
        FActivities->Add(aActivity);
    } else {
        FActivities->Remove(aActivity);
        // Each ending activity that is not the idle one brings idle processing back.
        // StartProcessMsgActivity does nothing if it is already running.
        if (GetProcessMsgOnIdle() && !idle) StartProcessMsgActivity();
    }
    if (auto handler = GetOnActivityStateChange()) handler(aActivity, aStarted);
}

void TController::StartProcessMsgActivity() {
    int running = 0;
    FActivities->Lock();
    for (int i = 0; i < FActivities->Count(); ++i) {
        auto item = FActivities->Get(i);
        if (!Rtl::Supports<IProcessMsgActivity>(item)) continue;
        // One that was told to stop is on its way out and does not count.
        auto* own = dynamic_cast<TControllerActivity*>(Rtl::Supports<IControllerActivity>(item).get());
        if (own && own->GetForceAbort()) continue;
        ++running;
    }
    FActivities->Unlock();
    // With one idle activity stopping and another at work the count is 1, and nothing new is
    // started. Two at work would take packets from the same transmitter, so that is treated as an
    // error.
    if (running > 1) throw Rtl::EAssertionFailed("Multiple ProcessMsgActivities found in Activities.");
    if (running == 1) return;
    Rtl::Intf<IProcessMsgActivity> activity(Rtl::New<TProcessMsgActivity>(this));
    // The interval is copied at the start; a later change of the controller's setting reaches the
    // next idle activity, not this one.
    activity->SetPeekMsgInterval(FIdlePeekMsgInterval.load());
    std::lock_guard lock(FThreadsLock);
    // A stopped idle activity may still be in its sleep, so this can wait for about one interval
    // before the new thread takes its place.
    TGenericActivityThread::TerminateWaitFreeAndNil(FMsgActivityThread);
    FMsgActivityThread = Rtl::New<TGenericActivityThread>(activity.get());
    FMsgActivityThread->Resume();
    FMsgActivityThread->WaitForExecuting();
}

void TController::StopProcessMsgActivity() {
    FActivities->Lock();
    std::vector<Rtl::Intf<IProcessMsgActivity>> idle;
    for (int i = 0; i < FActivities->Count(); ++i)
        if (auto activity = Rtl::Supports<IProcessMsgActivity>(FActivities->Get(i))) idle.push_back(activity);
    FActivities->Unlock();
    // Force is used instead of a request because an idle activity that still waits for a connect
    // does not look at requests. This does not wait for the end; the thread is joined when it is
    // replaced or the controller shuts it down.
    for (const auto& activity : idle) activity->ForceAbortNow();
}

// Clearing the flag also stops an idle activity that a disconnected controller restarted: it would otherwise
// wait for a connect that may never come and keep the controller alive.
void TController::SetProcessMsgOnIdle(bool value) {
    // The exchange returns the former value, so of two threads setting the same value one acts and
    // the other returns.
    if (FProcessMsgOnIdle.exchange(value) == value) return;
    if (value) {
        // Without a connection nothing is started yet: SetState does that when connecting begins.
        if (GetConnected()) StartProcessMsgActivity();
    } else {
        StopProcessMsgActivity();
    }
}

void TController::SendPacket(IDataPacket* aPacket) {
    // The handler sees the packet before it is sent, and an exception from it keeps the packet
    // from going out.
    if (auto handler = GetOnSendingPacket()) handler(this, aPacket);
    FTransmitter->SendPacket(aPacket);
}

void TController::ProcessMessage(bool aWait, bool& aTimedOut, bool& aContinue, const TMessageMethod& aCallback) {
    Rtl::Intf<IDataPacket> packet;
    if (aWait) {
        packet = FTransmitter->WaitForPacket(aTimedOut);
    } else {
        aTimedOut = false;
        packet = FTransmitter->ReleaseFirstPacket();
    }
    // With no packet the continue flag keeps the caller's value and the callback is not called.
    if (!packet) return;
    if (auto handler = GetOnHandlingReceivedPacket()) handler(this, packet.get());
    // A packet delivered together with a timeout is shown to the handler above but not processed.
    if (aTimedOut) return;
    HandleMessage(packet.get());
    // The callback comes after the controller's own handling and can clear aContinue to end the
    // loop in ProcessMessages.
    if (aCallback) aCallback(packet.get(), aContinue);
}

void TController::ProcessMessage(bool aWait, const TMessageMethod& aCallback) {
    bool timedOut = false;
    // A single message leaves nothing to continue, so the flag is dropped after the call.
    bool goOn = true;
    ProcessMessage(aWait, timedOut, goOn, aCallback);
    if (timedOut) throw EMessageTimeout("Timed out while waiting for message from Controller!");
}

void TController::ProcessMessages(bool aWait, bool& aTimedOut, const TMessageMethod& aCallback) {
    bool goOn = true;
    aTimedOut = false;
    // At most one wait is made, then the queue is emptied without waiting. If the wait brings one
    // packet and three more are queued, four are handled. A timeout in the wait skips the rest.
    if (aWait) ProcessMessage(true, aTimedOut, goOn, aCallback);
    while (goOn && !aTimedOut && FTransmitter->GetPacketCount() > 0) ProcessMessage(false, aTimedOut, goOn, aCallback);
}

void TController::ProcessMessages(bool aWait, const TMessageMethod& aCallback) {
    bool timedOut = false;
    ProcessMessages(aWait, timedOut, aCallback);
    // Turns the flag into an exception for callers that do not handle timeouts themselves. Without
    // waiting, an empty queue simply returns.
    if (timedOut) throw EMessageTimeout("Timed out while waiting for messages from Controller!");
}

void TController::HandleMessage(IDataPacket* aPacket) {
    if (!IsValidPacket(aPacket)) {
        if (auto handler = GetOnPacketError()) handler(static_cast<IController*>(this), aPacket);
        DoOnPacketError(aPacket);
    }
    DoHandleMessage(aPacket);
}

bool TController::GetIsReadyToRun() {
    // Starts as false, so the controller counts as ready just when the validation sets the flag.
    bool ready = false;
    ValidateReadyToRun(ready);
    return ready;
}

void TController::ValidateReadyToRun() {
    if (!GetIsReadyToRun()) throw EController("Controller not ready to run.");
}

} // namespace DeviceModel::impXRL
