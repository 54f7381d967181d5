/*
 * Presents one service object under two faces: the IService calls go to the service base, and the
 * instrument calls are answered from this object's own fields or by its own methods. Most of the
 * one-line accessors only store or return a member, so setting a value starts nothing by itself.
 * State, status and active-instrument listeners sit in three lists of one type, served by the same
 * three static helpers. Results of a detection come back through reference parameters beside the
 * bool.
 */
#pragma once
// The instrument manager service: the computer with its known instruments (kept in the service's configuration
// across sessions), the connected instruments, the active instrument, the detector chain and the sub-classes.
// Instruments report connections and state changes from whatever thread they run on, so the busy count is an
// atomic and the connected list is guarded; everything else belongs to the main thread.

#include "foundation/framework/services/uService.h"
#include "instrument/impZDInstrumentEntity.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace BaseRuntime {
// A forward declaration is enough, because HandleQAASArticles takes the article only as a pointer.
struct IPubArticle;
}

namespace DeviceModel::impZDInstrument {

// A body inherited from one base does not implement a same-named virtual function of another,
// unrelated base. That is why the service calls are written out below as explicit forwards instead
// of being left to inheritance.
class TInstrumentManager : public BaseRuntime::TService, public IInstrumentManager {
    TN_CLASS(TInstrumentManager, BaseRuntime::TService, IInstrumentManager)
    TN_FORWARD_IINTERFACE(BaseRuntime::TService)
public:
    TInstrumentManager();
    ~TInstrumentManager() override;

    // IService, answered by the service base.
    Rtl::Intf<BaseRuntime::IVodConfigFolder> GetConfiguration() override { return TService::GetConfiguration(); }
    // The TService:: qualifier in these forwards binds the call to the base class. Without it the
    // method would call itself without end.
    Rtl::HMODULE GetHandle() override { return TService::GetHandle(); }
    std::int32_t GetRefCount() override { return TService::GetRefCount(); }
    std::string GetServiceName() override { return TService::GetServiceName(); }
    BaseRuntime::TNeServiceState GetState() override { return TService::GetState(); }
    int GetSubVersionCount() override { return TService::GetSubVersionCount(); }
    BaseRuntime::TSubVersionInfo GetSubVersions(int index) override { return TService::GetSubVersions(index); }
    double GetVersionDate() override { return TService::GetVersionDate(); }
    // The one version getter that does not forward: the text is fixed here, so the base's own
    // description is not consulted.
    std::string GetVersionDescription() override { return "KORAL Instrument Service"; }
    std::string GetVersionNumber() override { return TService::GetVersionNumber(); }
    std::string GetVersionClassName() override { return TService::GetVersionClassName(); }
    std::string GetVersionPackageName() override { return TService::GetVersionPackageName(); }
    void SetHandle(Rtl::HMODULE value) override { TService::SetHandle(value); }
    void SetServiceName(const std::string& value) override { TService::SetServiceName(value); }
    void AllServicesLoaded() override { TService::AllServicesLoaded(); }
    void Initialize() override { TService::Initialize(); }
    void Loaded() override { TService::Loaded(); }
    void Shutdown() override { TService::Shutdown(); }
    void StartUp() override { TService::StartUp(); }
    void Unloading() override { TService::Unloading(); }

    void AddDetector(IEMInstrumentDetector* detector) override;
    std::int32_t AddInstStateChgHandler(const TInstStateChangeMethod& handler) override;
    std::int32_t AddActiveInstChgHandler(const TInstStateChangeMethod& handler) override;
    std::int32_t AddInstStatusChgHandler(const TInstStateChangeMethod& handler) override;
    // The run argument is ignored, so the flag falls whichever run is passed, null included.
    void AfterStartRun(Rtl::IInterface*) override { FRunStarting = false; }
    void BeforeStartRun(Rtl::IInterface* run) override;
    void ConnectActiveInstrument() override;
    void CreateListOfDetectedInstrumentIds(BaseRuntime::IQblDispatcherThread* dispatcher, Rtl::TStrings* ids) override;
    void DetachInstruments() override;
    // This overload starts from a port name, the one further down from an instrument object. The
    // first argument selects between them, and both deliver the sub-class and the id through the
    // last two parameters.
    bool DetectInstrumentOnPort(const std::string& portName, IEMInstrumentSubClass* subClass,
                                BaseRuntime::IQblDispatcherThread* dispatcher, TIfAlreadyConnected ifAlreadyConnected,
                                Rtl::Intf<IEMInstrumentSubClass>& subClassFound, std::string& id) override;
    // Reads the atomic without taking FConnectedLock. The number is a momentary value that another
    // thread may already have changed when the caller looks at it.
    std::int32_t GetActiveCount() override { return FActiveCount.load(); }
    Rtl::Intf<IEMInstrument> GetActiveInstrument() override;
    bool GetAutoConnectActiveInstrument() override { return FAutoConnectActiveInstrument; }
    // The caller gets a counted reference of its own, which is null as long as FComputer has not
    // been filled.
    Rtl::Intf<IEMComputer> GetComputer() override { return FComputer; }
    Rtl::Intf<IEMInstrumentList> GetConnectedInstruments() override;
    Rtl::Intf<IEMInstrumentSubClass> GetDefInstrumentSubClass() override;
    // Hands out the list itself, not a copy, so a caller that adds or removes entries changes the
    // manager's chain. The same holds for the sub-classes below.
    Rtl::Intf<BaseModel::IEMList> GetInstrumentDetectorChain() override { return FDetectorChain; }
    Rtl::Intf<BaseModel::IEMList> GetInstrumentSubClasses() override { return FSubClasses; }
    bool GetRunStarting() override { return FRunStarting; }
    bool GetUserIsProvidingInstrSubClass() override;
    void InstrumentConnected(IEMInstrument* instrument) override;
    void InstrumentDisconnected(IEMInstrument* instrument) override;
    void NotifyInstStateChg(IEMInstrument* instrument) override;
    Rtl::Intf<IEMInstrument> QueryForInstrument(BaseStore::IPersistenceMgr* mgr, const std::string& id) override;
    std::int32_t RemoveInstStateChgHandler(const TInstStateChangeMethod& handler) override;
    std::int32_t RemoveActiveInstChgHandler(const TInstStateChangeMethod& handler) override;
    std::int32_t RemoveInstStatusChgHandler(const TInstStateChangeMethod& handler) override;
    void SetActiveInstrument(IEMInstrument* instrument) override;
    void SetAutoConnectActiveInstrument(bool value) override { FAutoConnectActiveInstrument = value; }
    // Takes a counted reference and releases the one held before; null clears the stored default.
    void SetDefInstrumentSubClass(IEMInstrumentSubClass* value) override { FDefSubClass = value; }
    // The value is taken by copy and moved into the field, so a temporary costs no second copy.
    // There is one slot, and a later call replaces the earlier dispatcher source.
    void SetOnGetDispatcher(TGetDispatcherMethod value) override { FOnGetDispatcher = std::move(value); }
    TInstrumentSubClassArray SubClassesForChannel(std::int32_t channels) override;
    bool DetectInstrumentOnPort(IEMInstrument* instrument, BaseRuntime::IQblDispatcherThread* dispatcher,
                                TIfAlreadyConnected ifAlreadyConnected, bool keepConnected,
                                Rtl::Intf<IEMInstrumentSubClass>& subClassFound, std::string& id) override;
    bool ValidateKnownInstrument(IEMKnownInstrument* known, Rtl::Intf<IEMKnownInstrument>& validated,
                                 BaseRuntime::IQblDispatcherThread* dispatcher) override;
    Rtl::Intf<intXRL::IHostEnv> GetHostEnv() override { return FHostEnv; }
    bool GetDetectingInstrument() override { return FDetectingInstrument; }
    // A plain bool with no lock or atomic behind it, so it belongs to the main thread like the
    // other flags here.
    void SetDetectingInstrument(bool value) override { FDetectingInstrument = value; }
    TGetDispatcherMethod GetOnGetDispatcher() override { return FOnGetDispatcher; }
    // A second way to move the flag that AfterStartRun clears; neither path notifies a listener.
    void SetRunStarting(bool value) override { FRunStarting = value; }
    // Replaces the whole chain. Code that fetched the earlier list keeps it alive through its own
    // reference, but the manager no longer uses that list.
    void SetInstrumentDetectorChain(BaseModel::IEMList* value) override { FDetectorChain = value; }
    TRecoverData GetonRecoverData() override { return FOnRecoverData; }
    void SetonRecoverData(TRecoverData value) override { FOnRecoverData = std::move(value); }
    TInstrWarnExpRunning GetonWarnExpRunning() override { return FOnWarnExpRunning; }
    void SetonWarnExpRunning(TInstrWarnExpRunning value) override { FOnWarnExpRunning = std::move(value); }
    // When the connected active instrument holds backed-up run data: onRecoverData with the stored experiment it
    // names, or onWarnExpRunning when none matches. Reported from another thread, it is looked up on the main
    // loop (it loads from the store and the model announces there).
    void LookupForUnhandledInstrumentData();
    // The stored experiment of that id; false with the reason in error otherwise.
    bool SyncExperimentID(const std::string& id, std::string& error, Rtl::Intf<Rtl::IInterface>& experiment);

    // The login articles of the security service, for the manager's own session.
    void HandleQAASArticles(BaseRuntime::IPubArticle* article);
    void HandleInstStateChange(IEMInstrument* sender, TEMInstrumentState oldState, TEMInstrumentState newState);
    void HandleInstStatusChange(IEMInstrument* sender);
    void LoadKnownInstruments();
    void UnloadKnownInstruments();
    // Connected instruments, copied under the list's lock.
    std::vector<Rtl::Intf<IEMInstrument>> ConnectedSnapshot();

protected:
    void DoStartup() override;
    void DoLoaded() override;
    void DoUnloading() override;
    void DoShutdown() override;

private:
    using THandlers = std::vector<TInstStateChangeMethod>;
    // The list pointer comes by non-const reference, so the helper can allocate the vector itself;
    // the three lists start out null. Being static, it sees only the list it is given.
    static std::int32_t AddHandler(std::unique_ptr<THandlers>& list, const TInstStateChangeMethod& handler);
    static std::int32_t RemoveHandler(std::unique_ptr<THandlers>& list, const TInstStateChangeMethod& handler);
    // The pointer is const here, so the list cannot be replaced during notification. A null list
    // means that no vector has been created for that kind of event.
    static void Notify(const std::unique_ptr<THandlers>& list, IEMInstrument* instrument);
    bool DetectOnConnectedInstruments(const std::string& portName, TIfAlreadyConnected ifAlreadyConnected,
                                      std::string& id, Rtl::Intf<IEMInstrumentSubClass>& subClass);
    bool DetectOnDetectorChain(const std::string& portName, IEMInstrumentSubClass* subClass,
                               BaseRuntime::IQblDispatcherThread* dispatcher, std::string& id,
                               Rtl::Intf<IEMInstrumentSubClass>& subClassFound);
    Rtl::Intf<IEMInstrumentDetector> GetDetectorBySubclass(IEMInstrumentSubClass* subClass);
    Rtl::Intf<IEMInstrumentSubClass> SubClassByName(const std::string& name);
    // Whether the instrument that went is the active one, to be connected again.
    bool AutoConnectsAgain(IEMInstrument* instrument);

    // All three share one type, which lets AddHandler, RemoveHandler and Notify work on any of
    // them. Each stays null until a vector is allocated.
    std::unique_ptr<THandlers> FStateHandlers, FStatusHandlers, FActiveHandlers;
    bool FUserSubClassChecked = false;
    Rtl::Intf<IEMInstrumentSubClass> FUserSubClass;
    std::atomic<std::int32_t> FActiveCount{0};
    Rtl::Intf<IEMInstrument> FActiveInstrument;
    // On by default: it stays on until SetAutoConnectActiveInstrument(false) or other code of the
    // class clears it.
    bool FAutoConnectActiveInstrument = true;
    Rtl::Intf<IEMComputer> FComputer;
    // Declared before the vector it guards, so it is destroyed after it. std::mutex is not
    // recursive: a thread that already holds it must not call ConnectedSnapshot, which takes the
    // same lock.
    std::mutex FConnectedLock;
    // The entries are counted references, so a listed instrument stays alive at least until it is
    // taken off the list.
    std::vector<Rtl::Intf<IEMInstrument>> FConnected;
    Rtl::Intf<IEMInstrumentSubClass> FDefSubClass;
    Rtl::Intf<BaseModel::IEMList> FDetectorChain;
    Rtl::Intf<BaseModel::IEMList> FSubClasses;
    // This and the two callbacks below hold a single receiver each, unlike the handler lists
    // above.
    TGetDispatcherMethod FOnGetDispatcher;
    TRecoverData FOnRecoverData;
    TInstrWarnExpRunning FOnWarnExpRunning;
    bool FRunStarting = false;
    bool FSubscribed = false;
    bool FDetectingInstrument = false;
    Rtl::Intf<intXRL::IHostEnv> FHostEnv;
};

} // namespace DeviceModel::impZDInstrument
