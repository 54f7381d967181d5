#include "instrument/impInstrumentMgr.h"

#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "model/intExpModelQuery.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intQblPublisher.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intDUDuvModelSvc.h"
#include "model/samples/impEMExperiment.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "platform/core/DebugOutput.h"
#include "platform/core/MainLoop.h"

#include <chrono>
#include <thread>

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace DeviceModel::intZDInstrument {

Intf<IInstrumentManager> InstrumentServiceImplementor;

bool InstrumentServiceIsLoaded() { return InstrumentServiceImplementor.get() != nullptr; }

Intf<IInstrumentManager> InstrumentManager() {
    if (!InstrumentServiceImplementor)
        throw EInstrument("Can't access the InstrumentManager until the InstrumentServiceImplementor global variable "
                          "has been assigned. Most likely this has happened because the instrument manager service "
                          "hasn't been loaded yet!",
                          9009, NelkoES_Warning);
    return InstrumentServiceImplementor;
}

} // namespace DeviceModel::intZDInstrument

namespace DeviceModel::impZDInstrument {

namespace {

const Rtl::TClassAliasRegistrar RegisterManagerAlias(TInstrumentManager::StaticClass(), "KORAL_Instrument_Mgr");

Intf<IEMExpProvider> Provider() {
    if (!NelkoInstalled() || !Nelko() || !Nelko()->GetServiceManager()) return nullptr;
    return Rtl::Supports<IEMExpProvider>(Nelko()->GetServiceManager()->GetService(IEMExpProvider::IID));
}

// The store's query queue is busy for a moment after a login or a save: the active instrument is acquired once
// it has drained, within a bound (the main loop is served meanwhile).
bool QueryStaysBusy(BaseStore::IPersistenceMgr* mgr) {
    constexpr int WaitMs = 3000, StepMs = 10;
    for (int waited = 0; mgr->GetIsQueryBusy(); waited += StepMs) {
        if (waited >= WaitMs) return true;
        Core::processPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(StepMs));
    }
    return false;
}

Intf<IEMRoot> MakeObject(Rtl::TClass cls) {
    return intDUDuvModelSvc::ExpModel()->CreateObject(cls, nullptr, std::string());
}

} // namespace

TInstrumentManager::TInstrumentManager() {
    FSubClasses = Rtl::Supports<IEMList>(Rtl::New<TEMList>());
    FHostEnv = Intf<intXRL::IHostEnv>(Rtl::New<impXRL::THostEnv>());
    FVersionDescription = "KORAL Instrument Service";
    FAutoConnectActiveInstrument = true;
}

TInstrumentManager::~TInstrumentManager() {
    std::lock_guard<std::mutex> guard(FConnectedLock);
    FConnected.clear();
}

void TInstrumentManager::DoStartup() {
    TService::DoStartup();
    // The model objects of the manager need the model service, which starts before the instrument layer.
    FDetectorChain = Rtl::Supports<IEMList>(MakeObject(&TEMList::StaticClass()));
    EnsureFilterClasses();
    InstrumentServiceImplementor = Intf<IInstrumentManager>(static_cast<IInstrumentManager*>(this));
}

void TInstrumentManager::DoLoaded() {
    TService::DoLoaded();
    Intf<IEMRoot> computer = intDUDuvModelSvc::ExpModel()->CreateObject(&TEMComputer::StaticClass(), nullptr,
                                                                         "Computer");
    FComputer = Rtl::Supports<IEMComputer>(computer);
    if (Intf<IPublisher> publisher = GetPublisher()) {
        publisher->Subscribe("QAAS", "*", TArticleHandler::Bind<&TInstrumentManager::HandleQAASArticles>(this));
        FSubscribed = true;
    }
}

void TInstrumentManager::DoUnloading() {
    if (auto* computer = FComputer ? dynamic_cast<TEMComputer*>(Rtl::Supports<IEMRoot>(FComputer)->GetObject()) : nullptr)
        computer->Detach();
    FComputer = nullptr;
    InstrumentServiceImplementor = nullptr;
    if (FSubscribed)
        if (Intf<IPublisher> publisher = GetPublisher())
            publisher->Unsubscribe("QAAS", "*", TArticleHandler::Bind<&TInstrumentManager::HandleQAASArticles>(this));
    FSubscribed = false;
    TService::DoUnloading();
}

void TInstrumentManager::DoShutdown() {
    InstrumentServiceImplementor = nullptr;
    FUserSubClass = nullptr;
    FComputer = nullptr;
    FSubClasses = nullptr;
    FDefSubClass = nullptr;
    FHostEnv = nullptr;
    FActiveInstrument = nullptr;
    {
        std::lock_guard<std::mutex> guard(FConnectedLock);
        FConnected.clear();
    }
    FDetectorChain = nullptr;
    TService::DoShutdown();
}

// ---- Listeners

std::int32_t TInstrumentManager::AddHandler(std::unique_ptr<THandlers>& list, const TInstStateChangeMethod& handler) {
    if (!handler) return -1;
    if (!list) list = std::make_unique<THandlers>();
    list->push_back(handler);
    return static_cast<std::int32_t>(list->size() - 1);
}

std::int32_t TInstrumentManager::RemoveHandler(std::unique_ptr<THandlers>& list,
                                               const TInstStateChangeMethod& handler) {
    if (!handler || !list) return -1;
    for (std::size_t i = 0; i < list->size(); ++i)
        if ((*list)[i] == handler) {
            list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
            return static_cast<std::int32_t>(i);
        }
    return -1;
}

void TInstrumentManager::Notify(const std::unique_ptr<THandlers>& list, IEMInstrument* instrument) {
    if (!list) return;
    const THandlers copy = *list;
    for (const auto& handler : copy) handler(instrument);
}

std::int32_t TInstrumentManager::AddInstStateChgHandler(const TInstStateChangeMethod& h) {
    return AddHandler(FStateHandlers, h);
}
std::int32_t TInstrumentManager::AddActiveInstChgHandler(const TInstStateChangeMethod& h) {
    return AddHandler(FActiveHandlers, h);
}
std::int32_t TInstrumentManager::AddInstStatusChgHandler(const TInstStateChangeMethod& h) {
    return AddHandler(FStatusHandlers, h);
}
std::int32_t TInstrumentManager::RemoveInstStateChgHandler(const TInstStateChangeMethod& h) {
    return RemoveHandler(FStateHandlers, h);
}
std::int32_t TInstrumentManager::RemoveActiveInstChgHandler(const TInstStateChangeMethod& h) {
    return RemoveHandler(FActiveHandlers, h);
}
std::int32_t TInstrumentManager::RemoveInstStatusChgHandler(const TInstStateChangeMethod& h) {
    return RemoveHandler(FStatusHandlers, h);
}
void TInstrumentManager::NotifyInstStateChg(IEMInstrument* instrument) { Notify(FStateHandlers, instrument); }

void TInstrumentManager::HandleInstStateChange(IEMInstrument* sender, TEMInstrumentState oldState,
                                               TEMInstrumentState newState) {
    if (oldState == newState)
        throw Rtl::EAssertionFailed(
            "Uh, Oh! HandleInstrumentStateChange called with equal values for old state and new state.");
    if (newState == isActive && oldState != isActive)
        ++FActiveCount;
    else if (oldState == isActive && newState != isActive) {
        // Never below 0, whatever order the reports come in.
        std::int32_t count = FActiveCount.load();
        while (count > 0 && !FActiveCount.compare_exchange_weak(count, count - 1)) {
        }
    }
    NotifyInstStateChg(sender);
}

void TInstrumentManager::HandleInstStatusChange(IEMInstrument* sender) { Notify(FStatusHandlers, sender); }

// ---- Runs

void TInstrumentManager::BeforeStartRun(Rtl::IInterface*) {
    if (FActiveCount.load() > 0)
        throw EInstrumentBusy("An instrument is currently running. \r\nPlease wait for the instrument to finish "
                              "before running an experiment.",
                              9124, NelkoES_Warning);
    FRunStarting = true;
}

// ---- Connected instruments

std::vector<Intf<IEMInstrument>> TInstrumentManager::ConnectedSnapshot() {
    std::lock_guard<std::mutex> guard(FConnectedLock);
    return FConnected;
}

Intf<IEMInstrumentList> TInstrumentManager::GetConnectedInstruments() {
    // A model list of the moment: the live list is changed from the connecting threads, a model list announces
    // its changes on the main thread.
    auto list = Rtl::Supports<IEMInstrumentList>(MakeObject(&TEMInstrumentList::StaticClass()));
    auto items = Rtl::Supports<IEMList>(list);
    for (auto& instrument : ConnectedSnapshot())
        if (auto root = Rtl::Supports<IEMRoot>(instrument)) items->Add(root.get(), false);
    return list;
}

void TInstrumentManager::InstrumentConnected(IEMInstrument* instrument) {
    if (!instrument) return;
    {
        std::lock_guard<std::mutex> guard(FConnectedLock);
        bool listed = false;
        for (auto& known : FConnected) listed = listed || known.get() == instrument;
        if (!listed) FConnected.emplace_back(instrument);
    }
    NotifyInstStateChg(instrument);
    Notify(FStatusHandlers, FActiveInstrument.get());
    LookupForUnhandledInstrumentData();
}

void TInstrumentManager::InstrumentDisconnected(IEMInstrument* instrument) {
    if (!instrument) return;
    {
        std::lock_guard<std::mutex> guard(FConnectedLock);
        for (auto it = FConnected.begin(); it != FConnected.end(); ++it)
            if (it->get() == instrument) {
                FConnected.erase(it);
                break;
            }
    }
    instrument->SetOnStateChange(nullptr);
    instrument->SetOnStatusChange(nullptr);
    if (!AutoConnectsAgain(instrument)) return;
    // The instrument reports from inside its own disconnect, its controller's locks held and its disconnect not yet
    // finished: connecting it from here would re-enter the controller. The connect starts from the main loop once
    // the disconnect has ended, if the instrument is still the active one and still disconnected then.
    Intf<IInstrumentManager> self(static_cast<IInstrumentManager*>(this));
    Core::post([self, id = instrument->GetId()] {
        auto* manager = dynamic_cast<TInstrumentManager*>(self.get());
        if (!manager || InstrumentServiceImplementor.get() != self.get() || !manager->FActiveInstrument ||
            manager->FActiveInstrument->GetId() != id || manager->FActiveInstrument->GetState() != isDisconnected ||
            !manager->AutoConnectsAgain(manager->FActiveInstrument.get()))
            return;
        manager->ConnectActiveInstrument();
    });
}

bool TInstrumentManager::AutoConnectsAgain(IEMInstrument* instrument) {
    return FAutoConnectActiveInstrument && FActiveInstrument && FActiveInstrument->GetId() == instrument->GetId() &&
           !instrument->GetSynchronousConnect();
}

void TInstrumentManager::DetachInstruments() {
    for (auto& instrument : ConnectedSnapshot())
        if (instrument->GetConnected()) instrument->Disconnect(true);
    std::lock_guard<std::mutex> guard(FConnectedLock);
    FConnected.clear();
}

// ---- Active instrument

Intf<IEMInstrument> TInstrumentManager::GetActiveInstrument() {
    if (!FActiveInstrument && FComputer && FComputer->GetActiveKnownInstrument()) {
        try {
            Intf<IEMExpProvider> provider = Provider();
            Intf<BaseStore::IPersistenceMgr> mgr = provider ? provider->GetPersistenceMgr() : nullptr;
            if (!mgr || !QueryStaysBusy(mgr.get())) {
                Intf<IEMKnownInstrument> known = FComputer->GetActiveKnownInstrument();
                Intf<IEMInstrument> instrument = known->GetInstrument();
                if (!instrument) {
                    if (!mgr)
                        throw EInstrument("Internal error: called AcquireInstrument with an unassigned PersistenceMgr "
                                          "argument!",
                                          9094, NelkoES_Warning);
                    instrument = QueryForInstrument(mgr.get(), known->GetID());
                    known->SetInstrument(instrument.get());
                    if (!instrument)
                        throw EInstrumentNotFound(NelkoFmt, "Unable to acquire an instrument with ID = \"%s\"!",
                                                  {known->GetID()}, 9093, NelkoES_Warning);
                }
                SetActiveInstrument(instrument.get());
            }
        } catch (...) {
            FComputer->SetActiveKnownInstrument(nullptr);
        }
    }
    return FActiveInstrument;
}

void TInstrumentManager::SetActiveInstrument(IEMInstrument* instrument) {
    if (instrument == FActiveInstrument.get()) return;
    FActiveInstrument = instrument;
    if (instrument && FComputer)
        if (Intf<IEMKnownInstrument> known = FComputer->AcquireKnownInstrument(instrument))
            FComputer->SetActiveKnownInstrument(known.get());
    NotifyInstStateChg(FActiveInstrument.get());
    Notify(FStatusHandlers, FActiveInstrument.get());
    Notify(FActiveHandlers, FActiveInstrument.get());
    LookupForUnhandledInstrumentData();
}

void TInstrumentManager::LookupForUnhandledInstrumentData() {
    if (!Core::isMainThread()) {
        Intf<IInstrumentManager> self(static_cast<IInstrumentManager*>(this));
        Core::post([self] {
            if (auto* manager = dynamic_cast<TInstrumentManager*>(self.get())) manager->LookupForUnhandledInstrumentData();
        });
        return;
    }
    Intf<IEMInstrument> instrument = FActiveInstrument;
    if (!instrument || !instrument->GetConnected() || !instrument->GetBackUpReady()) return;
    std::string error;
    Intf<Rtl::IInterface> experiment;
    if (SyncExperimentID(instrument->GetBackUpExpID(), error, experiment)) {
        if (FOnRecoverData)
            FOnRecoverData(experiment.get(), FComputer ? FComputer->AcquireKnownInstrument(instrument.get()).get() : nullptr);
    } else if (FOnWarnExpRunning) {
        bool reply = false;
        FOnWarnExpRunning(instrument.get(), reply);
    }
}

bool TInstrumentManager::SyncExperimentID(const std::string& id, std::string& error, Intf<Rtl::IInterface>& experiment) {
    error.clear();
    experiment = nullptr;
    Intf<BaseStore::IBasePersistenceCapable> capable =
        FActiveInstrument ? Rtl::Supports<BaseStore::IBasePersistenceCapable>(FActiveInstrument) : nullptr;
    Intf<BaseStore::IPersistenceMgr> mgr = capable ? capable->GetPersistenceMgr() : nullptr;
    if (!mgr) {
        error = "PersistenceMgr not available!";
        return false;
    }
    if (id.empty() || !mgr->ObjectExists(id)) {
        error = "Unable to find the Experiment object in the database!";
        return false;
    }
    Intf<Rtl::IInterface> loaded = mgr->LoadObject(id, -1);
    if (!loaded || !Rtl::Supports<IEMExperiment>(loaded)) {
        error = "The object identified by the ID was not an Experiment object!";
        return false;
    }
    experiment = loaded;
    return true;
}

void TInstrumentManager::ConnectActiveInstrument() {
    Intf<IEMInstrument> instrument = FActiveInstrument;
    if (!instrument) return;
    if (auto persistent = Rtl::Supports<IEMPersistent>(instrument)) {
        const BaseStore::TLockStateSet state = persistent->GetLockState();
        if (state.Contains(BaseStore::lsActiveRead) || state.Contains(BaseStore::lsOtherWrite) ||
            state.Contains(BaseStore::lsOtherExclusive)) {
            EInstrument error(NelkoFmt, "Instrument: %s is locked by another user!", {instrument->GetId()}, 9125,
                              NelkoES_Warning);
            ReportSilentException(0, NelkoES_Warning, std::make_exception_ptr(error));
            return;
        }
    }
    if (!FOnGetDispatcher) return;
    Intf<IQblDispatcherThread> dispatcher = FOnGetDispatcher();
    if (!dispatcher) return;
    instrument->SetOnStateChange([this](IEMInstrument* s, TEMInstrumentState o, TEMInstrumentState n) {
        HandleInstStateChange(s, o, n);
    });
    instrument->SetOnStatusChange([this](IEMInstrument* s) { HandleInstStatusChange(s); });
    instrument->GetLogSession()->Start();
    instrument->Connect(InstrumentManager()->GetComputer().get(), dispatcher.get(), true, false, true);
}

// ---- Known instruments in the configuration

void TInstrumentManager::LoadKnownInstruments() {
    if (!FComputer) return;
    auto known = Rtl::Supports<IEMList>(FComputer->GetKnownInstruments());
    known->Clear(false, true);
    std::string activeId;
    Intf<IVodConfigFolder> config = GetConfiguration();
    Intf<IVodConfigFolder> computer = config ? config->GetFolderByName("Computer") : nullptr;
    if (computer) {
        activeId = computer->GetValueByName("ActiveInstrument");
        if (Intf<IVodConfigFolder> list = computer->GetFolderByName("KnownInstruments")) {
            for (int i = 0; i < list->GetFolderCount(); ++i) {
                Intf<IVodConfigFolder> entry = list->GetFolders(i);
                Intf<IEMRoot> made = MakeObject(&TEMKnownInstrument::StaticClass());
                known->Add(made.get(), true);
                auto item = Rtl::Supports<IEMKnownInstrument>(made);
                Rtl::Supports<IEMNamedObject>(made)->SetName(entry->GetValueByName("Name"));
                item->SetSubClass(SubClassByName(entry->GetValueByName("SubClass")).get());
                item->SetID(entry->GetValueByName("ID"));
                item->SetIOPortName(entry->GetValueByName("IOPort"));
            }
        }
    }
    FComputer->SetActiveKnownInstrument(activeId.empty() ? nullptr
                                                         : FComputer->GetKnownInstruments()->ById(activeId).get());
}

void TInstrumentManager::UnloadKnownInstruments() {
    if (!FComputer) return;
    Intf<IVodConfigFolder> config = GetConfiguration();
    if (!config) return;
    auto known = Rtl::Supports<IEMList>(FComputer->GetKnownInstruments());
    if (known->GetCount() > 0) {
        Intf<IVodConfigFolder> computer = config->ForceFolderPath("Computer");
        Intf<IEMKnownInstrument> active = FComputer->GetActiveKnownInstrument();
        computer->SetValueByName("ActiveInstrument", active ? active->GetID() : std::string());
        Intf<IVodConfigFolder> list = computer->ForceFolderPath("KnownInstruments");
        list->Clear();
        for (std::int32_t i = 0; i < known->GetCount(); ++i) {
            Intf<IEMKnownInstrument> item = FComputer->GetKnownInstruments()->GetKnownItems(i);
            Intf<IVodConfigFolder> entry = list->CreateFolder(std::to_string(i));
            entry->SetValueByName("ID", item->GetID());
            entry->SetValueByName("Name", Rtl::Supports<IEMNamedObject>(item)->GetName());
            entry->SetValueByName("IOPort", item->GetIOPortName());
            if (Intf<IEMInstrumentSubClass> sub = item->GetSubClass())
                entry->SetValueByName("SubClass", Rtl::Supports<IEMNamedObject>(sub)->GetName());
        }
        FComputer->SetActiveKnownInstrument(nullptr);
        known->Clear(false, true);
    } else if (Intf<IVodConfigFolder> computer = config->GetFolderByName("Computer")) {
        computer->SetValueByName("ActiveInstrument", std::string());
        if (Intf<IVodConfigFolder> list = computer->GetFolderByName("KnownInstruments")) computer->DeleteFolder(list.get());
    }
    try {
        config->Save();
    } catch (...) {
        if (NelkoInstalled() && Nelko())
            if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler())
                handler->SilentError(9157, NelkoES_Info, "Unable to modify configuration file.", 0);
    }
}

void TInstrumentManager::HandleQAASArticles(IPubArticle* article) {
    auto login = Rtl::Supports<IQAASLoginArticle>(article);
    if (!login) return;
    Intf<IEMExpProvider> provider = Provider();
    Intf<BaseStore::IPersistenceMgr> mgr = provider ? provider->GetPersistenceMgr() : nullptr;
    if (!mgr || !mgr->LoginContextSame(login->GetLoginContext().get())) return;
    const std::string name = article->GetName();
    if (name == "ART_QAAS_LOGIN") {
        LoadKnownInstruments();
    } else if (name == "ART_QAAS_AFTER_LOGIN") {
        if (GetActiveInstrument()) ConnectActiveInstrument();
    } else if (name == "ART_QAAS_BEFORE_LOGOUT") {
        FAutoConnectActiveInstrument = false;
        Intf<IEMKnownInstrumentList> list = FComputer ? FComputer->GetKnownInstruments() : nullptr;
        auto items = Rtl::Supports<IEMList>(list);
        for (std::int32_t i = 0; items && i < items->GetCount(); ++i) {
            Intf<IEMKnownInstrument> known = list->GetKnownItems(i);
            Intf<IEMInstrument> instrument = known ? known->GetInstrument() : nullptr;
            if (!instrument) continue;
            const TEMInstrumentState state = instrument->GetState();
            if (state == isConnected || state == isConnecting || state == isOnline || state == isActive)
                instrument->Disconnect(true);
            if (instrument->GetLogSession()->GetActive()) instrument->GetLogSession()->Stop(true);
        }
    } else if (name == "ART_QAAS_LOGOUT") {
        DetachInstruments();
        UnloadKnownInstruments();
        FActiveInstrument = nullptr;
        NotifyInstStateChg(nullptr);
    }
}

// ---- Stored instruments

Intf<IEMInstrument> TInstrumentManager::QueryForInstrument(BaseStore::IPersistenceMgr* mgr, const std::string& id) {
    if (!mgr) return nullptr;
    auto tool = Rtl::Supports<IInstrumentQueryTool>(mgr->GetQueryTool("InstrumentQueryTool"));
    if (!tool) return nullptr;
    try {
        if (mgr->GetIsQueryBusy()) {
            Core::OutputDebugString("Uh, Oh!  IsQueryBusy is true!!");
            return nullptr;
        }
        Intf<BaseStore::IQueryResults> results = tool->ExecuteInstrumentIDQuery(id);
        if (!results) {
            Core::OutputDebugString("Uh, Oh!  No instrument ID query results.");
            return nullptr;
        }
        if (results->GetCount() <= 0) {
            Core::OutputDebugString("Uh, Oh!  Count value of " + std::to_string(results->GetCount()) +
                                    " not expected value.");
            return nullptr;
        }
        const std::string objectId = results->GetItems(0)->GetObjectId();
        auto instrument = Rtl::Supports<IEMInstrument>(mgr->LoadObject(objectId, -1));
        if (!instrument) Core::OutputDebugString("Uh, Oh!  LoadObject(\"" + objectId + "\") returned nil.");
        return instrument;
    } catch (const BaseStore::EBadQuery&) {
        Core::OutputDebugString("Uh, Oh!  EBadQuery trapped!!");
    }
    return nullptr;
}

// ---- Sub-classes

Intf<IEMInstrumentSubClass> TInstrumentManager::SubClassByName(const std::string& name) {
    if (name.empty() || !FSubClasses) return nullptr;
    return Rtl::Supports<IEMInstrumentSubClass>(FSubClasses->ByObjectName(name));
}

bool TInstrumentManager::GetUserIsProvidingInstrSubClass() {
    if (!FUserSubClassChecked) {
        FUserSubClassChecked = true;
        if (Intf<IVodConfigFolder> config = GetConfiguration()) {
            const std::string name = config->GetValueByName("DefaultInstrumentClass");
            if (!name.empty()) FUserSubClass = SubClassByName(name);
        }
    }
    return FUserSubClass.get() != nullptr;
}

Intf<IEMInstrumentSubClass> TInstrumentManager::GetDefInstrumentSubClass() {
    if (!FDefSubClass && GetUserIsProvidingInstrSubClass()) FDefSubClass = FUserSubClass;
    return FDefSubClass;
}

TInstrumentSubClassArray TInstrumentManager::SubClassesForChannel(std::int32_t channels) {
    TInstrumentSubClassArray result;
    for (std::int32_t i = 0; FSubClasses && i < FSubClasses->GetCount(); ++i) {
        auto sub = Rtl::Supports<IEMInstrumentSubClass>(FSubClasses->GetItems(i));
        if (sub && sub->GetChannels() == channels) result.push_back(sub);
    }
    return result;
}

// ---- Detection

void TInstrumentManager::AddDetector(IEMInstrumentDetector* detector) {
    if (auto root = Rtl::Supports<IEMRoot>(detector)) FDetectorChain->Add(root.get(), true);
}

Intf<IEMInstrumentDetector> TInstrumentManager::GetDetectorBySubclass(IEMInstrumentSubClass* subClass) {
    for (std::int32_t i = 0; FDetectorChain && i < FDetectorChain->GetCount(); ++i) {
        auto detector = Rtl::Supports<IEMInstrumentDetector>(FDetectorChain->GetItems(i));
        if (detector && detector->SupportsSubClass(subClass)) return detector;
    }
    return nullptr;
}

bool TInstrumentManager::DetectOnConnectedInstruments(const std::string& portName,
                                                      TIfAlreadyConnected ifAlreadyConnected, std::string& id,
                                                      Intf<IEMInstrumentSubClass>& subClass) {
    for (auto& instrument : ConnectedSnapshot()) {
        if (!instrument->GetConnected() || instrument->GetIOPortName() != portName) continue;
        if (ifAlreadyConnected == iacError)
            throw EInstrumentAlreadyOpen(NelkoFmt,
                                         "Unable to communicate on port %s during instrument detection process. The "
                                         "application already has instrument %s connected to this port!",
                                         {portName, Rtl::Supports<IEMNamedObject>(instrument)->GetName()}, 9128,
                                         NelkoES_Warning);
        subClass = instrument->GetSubClass();
        id = instrument->GetId();
        return true;
    }
    return false;
}

bool TInstrumentManager::DetectOnDetectorChain(const std::string& portName, IEMInstrumentSubClass* subClass,
                                               IQblDispatcherThread* dispatcher, std::string& id,
                                               Intf<IEMInstrumentSubClass>& subClassFound) {
    Intf<IEMInstrumentDetector> first = subClass ? GetDetectorBySubclass(subClass) : nullptr;
    bool found = first && first->Detect(subClassFound, portName, dispatcher, id);
    for (std::int32_t i = 0; !found && FDetectorChain && i < FDetectorChain->GetCount(); ++i) {
        auto detector = Rtl::Supports<IEMInstrumentDetector>(FDetectorChain->GetItems(i));
        if (!detector || detector.get() == first.get()) continue;
        found = detector->Detect(subClassFound, portName, dispatcher, id);
    }
    if (found && FComputer)
        if (Intf<IEMKnownInstrument> known = FComputer->AcquireKnownInstrument(id)) {
            known->SetIOPortName(portName);
            known->SetSubClass(subClassFound.get());
        }
    return found;
}

bool TInstrumentManager::DetectInstrumentOnPort(const std::string& portName, IEMInstrumentSubClass* subClass,
                                                IQblDispatcherThread* dispatcher,
                                                TIfAlreadyConnected ifAlreadyConnected,
                                                Intf<IEMInstrumentSubClass>& subClassFound, std::string& id) {
    subClassFound = nullptr;
    id.clear();
    if (portName.empty())
        throw EInstrument("Internal error: aIOPortName was unassigned on call to DetectInstrumentOnPort!", 9126,
                          NelkoES_Warning);
    const bool found = DetectOnConnectedInstruments(portName, ifAlreadyConnected, id, subClassFound) ||
                       DetectOnDetectorChain(portName, subClass, dispatcher, id, subClassFound);
    if (!found) {
        subClassFound = nullptr;
        id.clear();
    }
    return found;
}

void TInstrumentManager::CreateListOfDetectedInstrumentIds(IQblDispatcherThread* dispatcher, Rtl::TStrings* ids) {
    ids->BeginUpdate();
    try {
        ids->Clear();
        for (std::int32_t p = 0; FComputer && p < FComputer->GetIOPortCount(); ++p) {
            const std::string portName = FComputer->GetIOPorts(p)->GetName();
            for (std::int32_t i = 0; FDetectorChain && i < FDetectorChain->GetCount(); ++i) {
                auto detector = Rtl::Supports<IEMInstrumentDetector>(FDetectorChain->GetItems(i));
                Intf<IEMInstrumentSubClass> sub;
                std::string id;
                if (detector && detector->Detect(sub, portName, dispatcher, id)) {
                    ids->Add(id);
                    ids->EndUpdate();
                    return;
                }
            }
        }
    } catch (...) {
        ids->EndUpdate();
        throw;
    }
    ids->EndUpdate();
}

bool TInstrumentManager::DetectInstrumentOnPort(IEMInstrument* instrument, IQblDispatcherThread* dispatcher,
                                                TIfAlreadyConnected ifAlreadyConnected, bool keepConnected,
                                                Intf<IEMInstrumentSubClass>& subClassFound, std::string& id) {
    subClassFound = nullptr;
    id.clear();
    if (!instrument)
        throw EInstrument("Internal error: aDefaultInstrument was unassigned on call to DetectInstrumentOnPort!", 9127,
                          NelkoES_Warning);
    bool found = DetectOnConnectedInstruments(instrument->GetIOPortName(), ifAlreadyConnected, id, subClassFound);
    if (!found) {
        try {
            instrument->Connect(GetComputer().get(), dispatcher, true, false, false);
            subClassFound = instrument->GetSubClass();
            id = instrument->GetId();
            if (!keepConnected) instrument->Disconnect(true);
            found = true;
        } catch (...) {
            // A connect that fails is "not detected"; the instrument is left disconnected.
            try {
                instrument->Disconnect(true);
            } catch (...) {
            }
            found = false;
        }
    }
    if (!found)
        found = DetectOnDetectorChain(instrument->GetIOPortName(), instrument->GetSubClass().get(), dispatcher, id,
                                      subClassFound);
    if (!found) {
        subClassFound = nullptr;
        id.clear();
    }
    return found;
}

bool TInstrumentManager::ValidateKnownInstrument(IEMKnownInstrument* known, Intf<IEMKnownInstrument>& validated,
                                                 IQblDispatcherThread* dispatcher) {
    validated = nullptr;
    if (!known) return false;
    // Rebinds an entry to what was found: the port, the sub-class, the instrument and its name.
    auto update = [](IEMKnownInstrument* entry, const std::string& port, IEMInstrumentSubClass* subClass,
                     IEMInstrument* instrument) {
        entry->SetIOPortName(port);
        entry->SetSubClass(subClass);
        entry->SetInstrument(instrument);
        if (instrument)
            Rtl::Supports<IEMNamedObject>(Intf<IEMKnownInstrument>(entry))
                ->SetName(Rtl::Supports<IEMNamedObject>(Intf<IEMInstrument>(instrument))->GetName());
    };
    Intf<IEMInstrument> instrument = known->GetInstrument();
    if (instrument && instrument->GetConnected()) {
        if (instrument->GetState() == isActive) {
            const bool same = known->GetID() == instrument->GetId();
            Intf<IEMKnownInstrument> entry = same ? Intf<IEMKnownInstrument>(known)
                                                  : FComputer->AcquireKnownInstrument(known->GetID());
            if (entry) update(entry.get(), entry->GetIOPortName(), instrument->GetSubClass().get(), instrument.get());
            validated = entry;
            return same;
        }
        instrument->Disconnect(true);
    }
    Intf<IEMInstrumentSubClass> found;
    std::string id;
    if (!DetectInstrumentOnPort(known->GetIOPortName(), known->GetSubClass().get(), dispatcher, iacAccept, found, id))
        return false;
    const bool same = id == known->GetID();
    Intf<IEMKnownInstrument> entry = same ? Intf<IEMKnownInstrument>(known) : FComputer->AcquireKnownInstrument(id);
    if (entry) update(entry.get(), known->GetIOPortName(), found.get(), entry->GetInstrument().get());
    validated = entry;
    return same;
}

} // namespace DeviceModel::impZDInstrument
