/*
 * Models laboratory instruments and the computer they connect to: connection state, ports, stored
 * logs, and finding which subclass answers on a port. Connect leads to ConnectEx, which records
 * the computer, starts a log session outside detect mode and calls DoConnect; DoConnected and
 * Disconnect then move the state on and tell the instrument manager. An activity can start only
 * from isConnected and keeps the instrument in isActive until it ends. One read/write lock guards
 * the identity, state and log fields. Saving an instrument first refuses a duplicate id, then
 * saves its changed logs.
 */
#include "instrument/impZDInstrumentEntity.h"

#include "foundation/base/strings/QblWin95.h"
#include "foundation/base/threads/QblSyncObjs.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDSecurityMgr.h"
#include "foundation/framework/system/intSchema.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "persistence/uPersStateMachine.h"
#include "platform/core/MainLoop.h"
#include "platform/rtl/Lists.h"
#include "platform/rtl/SysUtils.h"
#include "platform/core/Kernel.h"
#include "platform/modelport/ComDevice.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <future>
#include <memory>
#include <cstdlib>

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace DeviceModel::intZDInstrument {
// The table is indexed by the enum's number, so its order has to follow the declaration of
// TEMInstrumentState: value 3 gives "isOnline". Numbers outside 0 to 5, negative ones included,
// give "?" instead of reading past the table. StartActivity and ActivityEnded put the text into
// their error messages.
const char* InstrumentStateName(TEMInstrumentState state) {
    static const char* const names[] = {"isDisconnected", "isConnected",     "isConnecting",
                                        "isOnline",       "isDisconnecting", "isActive"};
    const auto i = static_cast<std::int32_t>(state);
    return i >= 0 && i < 6 ? names[i] : "?";
}
} // namespace DeviceModel::intZDInstrument

namespace DeviceModel::impZDInstrument {

// Read by TEMInstrument::DetectOnPort. When true, an instrument that is already connected is not
// disconnected and connected again; the id and subclass it holds are returned as they stand.
bool DebugSkipReconnectDuringDetectOnPort = false;

namespace {

// Holds the read or the write side of an instrument's lock for a scope.
class TReadLock {
public:
    // The lock must already exist, as there is no null check here. GetName, SetName and DoSetName
    // can run before TEMInstrument::Constructed has made FLock, so they test it before they build
    // a guard.
    explicit TReadLock(TRTL_MREWSync* lock) : FLock(lock) { FLock->StartReading(); }
    ~TReadLock() { FLock->StopReading(); }
    // A copy would give back the same hold a second time, so copying is ruled out.
    TReadLock(const TReadLock&) = delete;
    TReadLock& operator=(const TReadLock&) = delete;

private:
    TRTL_MREWSync* FLock;
};
// Some methods take a side of the lock while their own thread already holds the write side;
// RunFinished calling GetOperationLog is one. The lock therefore has to accept nesting by its
// holder, and replacing it with a plain mutex would make those paths block themselves.
class TWriteLock {
public:
    explicit TWriteLock(TRTL_MREWSync* lock) : FLock(lock) { FLock->StartWriting(); }
    ~TWriteLock() { FLock->StopWriting(); }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    TRTL_MREWSync* FLock;
};

// Gives null when the framework is not installed, has no service manager, or offers no such
// provider. TEMComputer::Constructed and TInstrLogSession::Start both test the result, which lets
// a computer object exist without a database.
Intf<IEMExpProvider> ExpProvider() {
    if (!NelkoInstalled()) return nullptr;
    auto nelko = Nelko();
    if (!nelko || !nelko->GetServiceManager()) return nullptr;
    return Rtl::Supports<IEMExpProvider>(nelko->GetServiceManager()->GetService(IEMExpProvider::IID));
}

// Nothing reads these constants. Their constructors run during static initialisation and are their
// whole purpose, so they are not dead code; a new class that has to be registered needs its own
// line here.
const TModelClassIdsRegistrar EntityClassIds(
    {{"Computer", "Computer", "Other", &TEMComputer::StaticClass()},
     {"KnownInstrument", "KnownInstrument", "Other", &TEMKnownInstrument::StaticClass()}});
const Rtl::TClassRegistrar RegisterSubClass(TEMInstrumentSubClass::StaticClass());
const Rtl::TClassRegistrar RegisterDetector(TEMInstrumentDetector::StaticClass());
const Rtl::TClassRegistrar RegisterKnown(TEMKnownInstrument::StaticClass());
const Rtl::TClassRegistrar RegisterKnownList(TEMKnownInstrumentList::StaticClass());
const Rtl::TClassRegistrar RegisterComputer(TEMComputer::StaticClass());
const Rtl::TClassRegistrar RegisterInstrument(TEMInstrument::StaticClass());

} // namespace

// ---- TEMInstrumentSubClass

void TEMInstrumentSubClass::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The base part comes first in both directions, so that reading follows the order of writing.
    // A stream without "MaxSamples" gives 0.
    TEMPersistent::LoadFromStream(reader, owner, version);
    FMaxSamples = reader->ReadInteger("MaxSamples", 0);
}

void TEMInstrumentSubClass::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    writer->WriteInteger(FMaxSamples, "MaxSamples");
}

std::string TEMInstrumentSubClass::GetVersionString() {
    return std::to_string(FMajorVersion) + "." + std::to_string(FMinorVersion);
}

// Builds the number from the text, so the two forms agree: major 2 and minor 5 give "2.5" and then
// 2.5. The end pointer has to reach the terminator; text that is only partly a number gives 0.0.
double TEMInstrumentSubClass::GetVersion() {
    const std::string text = GetVersionString();
    char* end = nullptr;
    // The text is digits and a full stop only, so the C locale's reading is the full-stop reading.
    const double value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' ? value : 0.0;
}

// Reached through TEMInstrument::CreateRunThread, which passes the request to its subclass object.
// A concrete subclass has to supply the thread; the base can only raise.
BaseRuntime::TQblThread* TEMInstrumentSubClass::CreateRunThread(Rtl::IInterface*) {
    throw Rtl::EAssertionFailed("The TEMInstrumentSubClass.CreateRunThread method must be overridden a descendant "
                                "class!");
}

// ---- TEMInstrumentDetector

Intf<IEMInstrument> TEMInstrumentDetector::CreateInstrumentObject() {
    // Detect calls this to get its probe, so a detector is usable only once a descendant returns a
    // fresh instrument of its family here.
    throw Rtl::Exception("Internal error: the TEMInstrumentDetector.CreateInstrumentObject method must be "
                         "overridden by descendat class!");
}

// Tries to identify what is attached to a port by letting a throwaway instrument connect to it.
// True means subClass and id are filled; false means subClass is null and id is empty. The four
// "not this instrument" errors become false, while other errors reach the caller.
bool TEMInstrumentDetector::Detect(Intf<IEMInstrumentSubClass>& subClass, const std::string& portName,
                                   IQblDispatcherThread* dispatcher, std::string& id) {
    // The port check comes before the probe is made, so a port in use elsewhere in the application
    // is reported as such and is not disturbed. Names are compared without regard to case. Without
    // a computer object the check is skipped.
    Intf<IEMComputer> computer = InstrumentManager()->GetComputer();
    for (std::int32_t i = 0; computer && i < computer->GetIOPortCount(); ++i) {
        Intf<IIOPort> port = computer->GetIOPorts(i);
        if (Rtl::SameText(port->GetName(), portName) && port->GetIsOpen())
            throw EInstrument(NelkoFmt,
                              "Unable to detect the instrument type on port %s. The port has already been opened in a "
                              "different part of the application!",
                              {portName}, 9110, NelkoES_Warning);
    }
    Intf<IEMInstrument> probe = CreateInstrumentObject();
    // DetectOnPort raises 9100 outside detect mode. The mode also keeps ConnectEx from starting a
    // log session, so probing takes no locks in the store through one.
    probe->SetDetectModeEnabled(true);
    try {
        // TEMInstrument::DetectOnPort already turns these four errors into a null result; the
        // handlers below give the same answer when an override lets them through.
        subClass = probe->DetectOnPort(portName, id, dispatcher, false);
    } catch (const EUnableToIdentifySubclass&) {
        subClass = nullptr;
    } catch (const EWrongSubclassIdentified&) {
        subClass = nullptr;
    } catch (const EInstrumentIDMismatch&) {
        subClass = nullptr;
    } catch (const EIOPortUnableToOpen&) {
        subClass = nullptr;
    }
    if (!subClass) id.clear();
    return subClass.get() != nullptr;
}

// ---- TEMKnownInstrument

TEMKnownInstrument::~TEMKnownInstrument() {
    // Clearing the instrument removes the state handler bound to this object; otherwise the
    // instrument could call a destroyed one. Errors are swallowed because an exception must not
    // leave a destructor.
    try {
        SetInstrument(nullptr);
    } catch (...) {
    }
}

// Accepts another known instrument or a live TEMInstrument. From a live one it copies id, port
// name and subclass and also keeps a reference to the instrument itself. With another kind of
// source only the base part is assigned.
void TEMKnownInstrument::Assign(Rtl::TPersistent* source) {
    TEMNamedObject::Assign(source);
    if (auto* other = dynamic_cast<TEMKnownInstrument*>(source)) {
        SetID(other->FID);
        SetInstrument(other->FInstrument.get());
        SetSubClass(other->FSubClass.get());
        SetIOPortName(other->FIOPortName);
    } else if (auto* instrument = dynamic_cast<TEMInstrument*>(source)) {
        SetInstrument(instrument);
        SetID(instrument->GetId());
        SetIOPortName(instrument->GetIOPortName());
        SetSubClass(instrument->GetSubClass().get());
    }
}

void TEMKnownInstrument::SetID(const std::string& value) {
    if (value == FID) return;
    FID = value;
    Modified(AsEMRoot(), "Id", mtUpdate);
}

void TEMKnownInstrument::SetIOPortName(const std::string& value) {
    if (value == FIOPortName) return;
    FIOPortName = value;
    Modified(AsEMRoot(), "IOPortName", mtUpdate);
}

void TEMKnownInstrument::SetSubClass(IEMInstrumentSubClass* value) {
    if (value == FSubClass.get()) return;
    FSubClass = value;
    Modified(AsEMRoot(), "SubClass", mtUpdate);
}

void TEMKnownInstrument::SetInstrument(IEMInstrument* value) {
    // Leaving early on the same instrument keeps the handler from being added a second time.
    if (value == FInstrument.get()) return;
    const auto handler = TPersistentStateChangeMethod::Bind<&TEMKnownInstrument::HandleInstrumentPTStateChange>(this);
    // The old instrument loses the handler before the field changes, and the new one gains it
    // afterwards. An equal bound method is used for both, which is what lets the removal find the
    // earlier registration.
    if (auto old = Rtl::Supports<IEMPersistent>(FInstrument)) old->RemoveStateEventHandler(handler);
    FInstrument = value;
    if (auto now = Rtl::Supports<IEMPersistent>(FInstrument)) now->AddStateEventHandler(handler);
    Modified(AsEMRoot(), "Instrument", mtUpdate);
}

// Lets go of the held instrument once its persistence state becomes TTransient. The id, port name
// and subclass stay, so the entry still describes the instrument after the object is gone.
void TEMKnownInstrument::HandleInstrumentPTStateChange(IEMPersistent* sender, BaseStore::TPersistentState*) {
    auto capable = Rtl::Supports<BaseStore::IPersistenceCapable>(sender);
    if (!capable || !FInstrument) return;
    // Both sides are reduced to TObject before comparing, because different interface pointers can
    // belong to one object. A notice from an instrument that is no longer held is ignored.
    auto* senderObject = dynamic_cast<Rtl::TObject*>(capable.get());
    auto held = Rtl::Supports<BaseStore::IPersistenceCapable>(FInstrument);
    if (!held || dynamic_cast<Rtl::TObject*>(held.get()) != senderObject) return;
    if (dynamic_cast<BaseStore::TTransient*>(capable->GetPTState())) SetInstrument(nullptr);
}

// ---- TEMKnownInstrumentList

Intf<IEMKnownInstrument> TEMKnownInstrumentList::ById(const std::string& id) {
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        auto known = Rtl::Supports<IEMKnownInstrument>(GetItems(i));
        if (known && known->GetID() == id) return known;
    }
    return nullptr;
}

Intf<IEMKnownInstrument> TEMKnownInstrumentList::GetKnownItems(std::int32_t index) {
    // Null when the entry at the index does not offer the known-instrument interface, so callers
    // have to test the result.
    return Rtl::Supports<IEMKnownInstrument>(GetItems(index));
}

void TEMKnownInstrumentList::SetKnownItems(std::int32_t index, IEMKnownInstrument* item) {
    SetItems(index, Rtl::Supports<IEMRoot>(item).get());
}

// ---- TEMComputer

void TEMComputer::Constructed() {
    FIOPorts.clear();
    // The system lists its serial devices by path; ports are named "COM<n>" through the machine's port table.
    auto devices = std::make_unique<Rtl::TStringList>();
    QblWin95::GetComPortNames(devices.get(), true);
    std::vector<std::string> paths;
    for (int i = 0; i < devices->Count(); ++i) paths.push_back(devices->Get(i));
    auto names = std::make_unique<Rtl::TStringList>();
    for (const std::string& name : ModelPort::ComPortNamesOf(paths)) names->Add(name);
    names->Sort();
    for (int i = 0; i < names->Count(); ++i) {
        const std::string name = names->Get(i);
        // rfind with start position 0 tests for a prefix: "COM3" gives 0 and is kept, a name such
        // as "ttyS0" gives npos and is skipped.
        if (name.rfind("COM", 0) != 0) continue;
        Intf<IIOPort> port = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
        port->SetName(Rtl::Trim(name));
        AddIOPort(port.get());
    }
    FKnownInstruments = Rtl::Supports<IEMKnownInstrumentList>(intDUDuvModelSvc::ExpModel()->CreateObject(
        &TEMKnownInstrumentList::StaticClass(), AsEMRoot(), std::string()));
    TEMNamedObject::Constructed();
    if (Intf<IEMExpProvider> provider = ExpProvider())
        if (Intf<BaseStore::IPersistenceMgr> mgr = provider->GetPersistenceMgr())
            if (auto impl = Rtl::Supports<BaseStore::IPersistenceMgrImpl>(mgr)) {
                impl->RegisterObserver(static_cast<BaseStore::IPersistenceMgrObserver*>(this));
                // Kept so that Detach unregisters from the very manager that was registered with,
                // even if the provider offers a different one by then.
                FObserved = mgr;
            }
}

TEMComputer::~TEMComputer() {
    try {
        // The manager holds a plain pointer to this observer, so it has to be told before the
        // object goes.
        Detach();
    } catch (...) {
    }
}

void TEMComputer::Detach() {
    // The reference is moved out of the field, so the manager is held just until this method ends.
    // With nothing observed, the method does nothing.
    Intf<BaseStore::IPersistenceMgr> mgr = std::move(FObserved);
    if (auto impl = Rtl::Supports<BaseStore::IPersistenceMgrImpl>(mgr))
        impl->UnregisterObserver(static_cast<BaseStore::IPersistenceMgrObserver*>(this));
}

// Before an instrument is deleted, its operation log and error log are deleted too, since they are
// separate entries in the instruments folder. The object passed in must be a folder entry whose
// class has the category "Instrument"; others are left alone.
void TEMComputer::DB_BeforeDelete(BaseStore::IPersistenceMgr* mgr, BaseStore::IBasePersistenceCapable* obj) {
    auto entry = Rtl::Supports<BaseStore::IObjectEntry>(Intf<Rtl::IInterface>(obj));
    if (!entry || !mgr) return;
    Intf<IObjectClass> objectClass = Schema()->FindObjectClass(obj->GetObjClass());
    if (!objectClass || objectClass->GetCategory() != "Instrument") return;
    Intf<Rtl::IInterface> target;
    // The log GUIDs can be read only from the instrument itself, so an entry whose target is not
    // loaded has it loaded here.
    if (entry->GetIsTargetLoaded())
        target = Intf<Rtl::IInterface>(entry->GetTargetObject().get());
    else
        target = mgr->LoadObject(entry->GetObjUID(), -1);
    auto instrument = Rtl::Supports<IEMInstrument>(target);
    if (!instrument) return;
    // Without an instruments folder the instrument has no stored logs to delete.
    Intf<BaseStore::IFolderSystem> folders = mgr->GetFolderSystem();
    Intf<BaseStore::IFolder> folder = folders ? folders->GetInstrumentsFolder() : nullptr;
    if (!folder) return;
    for (const std::string& uid : {instrument->GetOperationLogGUID(), instrument->GetErrorLogGUID()}) {
        // A log already gone from the store does not stop the instrument's deletion.
        if (uid.empty() || !mgr->ObjectExists(uid)) continue;
        if (Intf<BaseStore::IFolderEntry> logEntry = folder->FindEntryByObjUID(uid, true))
            folder->DeleteEntry(logEntry.get());
    }
}

std::string TEMComputer::GetName() { return QblWin95::GetComputerName(); }

// Returns the first IPv4 address of an interface that is not loopback, in the order the system
// lists them. If the list cannot be read or has no such entry, the loopback address stays as the
// answer, so the result is not empty.
std::string MachineIPAddress() {
    std::string address = "127.0.0.1";
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return address;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        // getifaddrs may list an interface without an address, so the pointer is tested before the
        // family is read.
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        if (a->ifa_flags & IFF_LOOPBACK) continue;
        // INET_ADDRSTRLEN is 16: fifteen characters for four three-digit groups with their dots,
        // and one for the terminator.
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) {
            address = text;
            // Leaves the loop only, so the list is still freed below.
            break;
        }
    }
    ::freeifaddrs(list);
    return address;
}

std::string TEMComputer::GetIPAddress() { return MachineIPAddress(); }

void TEMComputer::GetIOPortList(Rtl::TStrings* list) {
    // BeginUpdate and EndUpdate have to pair up on both ways out, hence the catch that ends the
    // update and raises again.
    list->BeginUpdate();
    try {
        list->Clear();
        for (auto& port : FIOPorts) list->Add(port->GetName());
    } catch (...) {
        list->EndUpdate();
        throw;
    }
    list->EndUpdate();
}

Intf<IIOPort> TEMComputer::GetIOPorts(std::int32_t index) {
    // The index is checked while still signed; a negative one cast to size_t would turn into a
    // huge number.
    if (index < 0 || index >= GetIOPortCount()) throw Rtl::ERangeError(Rtl::Messages::RangeError);
    return FIOPorts[static_cast<std::size_t>(index)];
}

// Exact, case-sensitive match, unlike the comparison in TEMInstrumentDetector::Detect. The search
// runs to the end, so with equal names the last port is returned; null means none matched.
Intf<IIOPort> TEMComputer::GetPortByName(const std::string& name) {
    Intf<IIOPort> found;
    for (auto& port : FIOPorts)
        if (port->GetName() == name) found = port;
    return found;
}

void TEMComputer::SetActiveKnownInstrument(IEMKnownInstrument* value) {
    if (value == FActiveKnownInstrument.get()) return;
    FActiveKnownInstrument = value;
    Modified(AsEMRoot(), "ActiveKnownInstrument", mtUpdate);
}

// Finds the entry for an id or creates one named after it. An empty id gives null and creates
// nothing. Asking twice for "A7" returns the same entry, because the first call put it in the
// list.
Intf<IEMKnownInstrument> TEMComputer::AcquireKnownInstrument(const std::string& id) {
    if (id.empty()) return nullptr;
    Intf<IEMKnownInstrument> known = FKnownInstruments->ById(id);
    if (known) return known;
    Intf<IEMRoot> made =
        intDUDuvModelSvc::ExpModel()->CreateObject(&TEMKnownInstrument::StaticClass(), nullptr, std::string());
    known = Rtl::Supports<IEMKnownInstrument>(made);
    Rtl::Supports<IEMNamedObject>(made)->SetName(id);
    // The id is set before the entry joins the list, so that ById can find it from the moment it
    // is there.
    known->SetID(id);
    Rtl::Supports<IEMList>(FKnownInstruments)->Add(made.get(), true);
    return known;
}

// Finds the entry by the instrument's id and refreshes it from the instrument, or adds a new one
// filled the same way. DoConnected calls it, so an instrument that comes back on another port
// updates its entry and gains no second one. A null instrument gives null.
Intf<IEMKnownInstrument> TEMComputer::AcquireKnownInstrument(IEMInstrument* instrument) {
    if (!instrument) return nullptr;
    auto* source = dynamic_cast<Rtl::TPersistent*>(Rtl::Supports<IEMRoot>(instrument)->GetObject());
    Intf<IEMKnownInstrument> known = FKnownInstruments->ById(instrument->GetId());
    if (known) {
        dynamic_cast<TEMKnownInstrument*>(Rtl::Supports<IEMRoot>(known)->GetObject())->Assign(source);
        return known;
    }
    Intf<IEMRoot> made =
        intDUDuvModelSvc::ExpModel()->CreateObject(&TEMKnownInstrument::StaticClass(), nullptr, std::string());
    dynamic_cast<TEMKnownInstrument*>(made->GetObject())->Assign(source);
    Rtl::Supports<IEMList>(FKnownInstruments)->Add(made.get(), true);
    return Rtl::Supports<IEMKnownInstrument>(made);
}

// ---- TInstrLogSession

TInstrLogSession::TInstrLogSession(TEMInstrument* instrument) : FInstrument(instrument) {
    if (!instrument)
        throw EInstrument("Internal error: attempted to create instrument log session without providing an owner "
                          "instrument!",
                          9116, NelkoES_Warning);
}

TInstrLogSession::~TInstrLogSession() {
    try {
        Stop(true);
    } catch (...) {
    }
}

// GetLogSession hands out references, so a session can outlive its instrument. It is stopped while
// the instrument can still be saved and unlocked, then the pointer is dropped; a later Start finds
// no instrument and returns without doing anything.
void TInstrLogSession::InstrumentDestroying() {
    Stop(true);
    FInstrument = nullptr;
}

// Refuses an object whose changes could not be saved later: one opened with a read lock (9117),
// one another user holds with a write or exclusive lock (9118), or one that is out of date (9119).
// Start runs this before it asks for locks, so a refusal here has no locks to undo.
void TInstrLogSession::CheckStored(TEMPersistent* object) {
    static const char* const userMessage = "Cannot connect to the instrument because another user has locked the "
                                           "instrument data!";
    const BaseStore::TLockStateSet state = object->GetLockState();
    if (state.Contains(BaseStore::lsActiveRead))
        throw EInstException(NelkoFmt,
                             "The object \"%s\" has been opened with a read lock and cannot be used to run an "
                             "experiment.",
                             {object->GetName()}, 9117, NelkoES_Info, userMessage);
    if (state.Contains(BaseStore::lsOtherWrite) || state.Contains(BaseStore::lsOtherExclusive))
        throw EInstException(NelkoFmt,
                             "The object \"%s\" is locked by another user and cannot be used to run an experiment.",
                             {object->GetName()}, 9118, NelkoES_Info, userMessage);
    if (object->GetIsOutdated())
        throw EInstException("Cannot connect to the instrument because the instrument data has been modified by "
                             "another user!",
                             9119, NelkoES_Warning);
}

// Used on both ends of a session: Start must not lock without a connected store, and Stop checks
// again because the connection may have been lost in between.
void TInstrLogSession::CheckPersistenceMgr() {
    if (!FPersistenceMgr)
        throw EInstrument("PersistenceMgr was unassigned!", 9121, NelkoES_Warning,
                          "Internal error: no persistence manager was available!");
    if (!FPersistenceMgr->GetConnected())
        throw EInstrument("PersistenceMgr.Connected = false!", 9122, NelkoES_Warning, "Lost connection to database!");
}

// Takes write locks on the instrument and its error log for the time of a connection. It does
// nothing when already active and must run on the main thread. On failure the locks are given
// back, the fields are reset and the error is raised again, so a later Start begins afresh.
void TInstrLogSession::Start() {
    if (GetActive()) return;
    if (!Core::isMainThread())
        throw EInstrument("Internal error: attempted to start an instrument log session from a background thread!",
                          9120, NelkoES_Warning);
    if (!FInstrument) return;
    CheckStored(FInstrument);
    // This may load or create the log, so it waits until the instrument itself has passed its
    // check.
    FErrorLog = FInstrument->GetErrorLog();
    auto* errorLog = dynamic_cast<TEMPersistent*>(Rtl::Supports<IEMRoot>(FErrorLog)->GetObject());
    try {
        if (errorLog) CheckStored(errorLog);
        // The instrument's own manager comes first; the provider's is the fallback, for instance
        // for an instrument that belongs to no store yet.
        FPersistenceMgr = FInstrument->GetPersistenceMgr();
        if (!FPersistenceMgr)
            if (auto provider = ExpProvider()) FPersistenceMgr = provider->GetPersistenceMgr();
        CheckPersistenceMgr();
        // Only an object that is already stored is locked. The flag is set before the lock is
        // asked for, so the cleanup below also covers a lock call that fails halfway.
        FInstrumentLocked = FInstrument->GetIsPersistent();
        if (FInstrumentLocked) FPersistenceMgr->LockObject(static_cast<BaseStore::IPersistenceCapable*>(FInstrument), BaseStore::lmWrite);
        FErrorLogLocked = errorLog && errorLog->GetIsPersistent();
        if (FErrorLogLocked) FPersistenceMgr->LockObject(static_cast<BaseStore::IPersistenceCapable*>(errorLog), BaseStore::lmWrite);
        // Stop compares against this count to see whether entries were added during the session.
        FErrorCountAtStart = FErrorLog->GetCount();
    } catch (...) {
        // A session that could not start holds no lock: the locks it took go back, whatever else failed.
        try {
            // The locks go back in reverse order, each in its own try block, so that a failure
            // with the log does not keep the instrument locked. The original error is the one
            // raised at the end.
            if (FErrorLogLocked) Unlock(errorLog, FErrorLogLocked);
        } catch (...) {
        }
        try {
            if (FInstrumentLocked) Unlock(FInstrument, FInstrumentLocked);
        } catch (...) {
        }
        FInstrumentLocked = FErrorLogLocked = false;
        FPersistenceMgr = nullptr;
        FErrorLog = nullptr;
        throw;
    }
}

// An object that has become transient is no longer in the store, so there is nothing to unlock and
// just the flag is cleared. If the unlock call raises, the flag keeps its value.
void TInstrLogSession::Unlock(TEMPersistent* object, bool& locked) {
    if (!dynamic_cast<BaseStore::TTransient*>(object->GetPTState()))
        FPersistenceMgr->UnlockObject(static_cast<BaseStore::IPersistenceCapable*>(object));
    locked = false;
}

// Ends the session: saves new error entries when asked, then gives the locks back. It does nothing
// when inactive and must run on the main thread.
void TInstrLogSession::Stop(bool saveChanges) {
    if (!GetActive()) return;
    if (!Core::isMainThread())
        throw EInstrument("Attempted to stop an instrument log session from a background thread!", 9123,
                          NelkoES_Warning);
    Intf<IEMRoot> errorRoot = Rtl::Supports<IEMRoot>(FErrorLog);
    auto* errorLog = dynamic_cast<TEMPersistent*>(errorRoot->GetObject());
    try {
        // Entries may have been added without the log being marked changed. With 4 entries at the
        // start and 6 now, the log is marked here, so that the test below sees something to save.
        if (FErrorLog->GetCount() > FErrorCountAtStart && !errorRoot->GetIsModified())
            errorRoot->Modified(errorRoot.get(), std::string(), mtUpdate);
        CheckPersistenceMgr();
        // The log is saved by way of its instrument, whose DB_BeforeSave passes a changed log to
        // SaveErrorLog. That is why the instrument is marked changed too. A log that has never
        // been stored does not cause a save here.
        if (saveChanges && FInstrument && errorRoot->GetIsModified() && errorLog && !errorLog->GetIsNew()) {
            if (!FInstrument->GetIsModified()) FInstrument->Modified(FInstrument->AsEMRoot(), std::string(), mtUpdate);
            FPersistenceMgr->SaveObject(static_cast<IEMInstrument*>(FInstrument), std::string(), false);
        }
        // Unlocking follows the save, so the write locks cover it.
        if (FInstrumentLocked && FInstrument) Unlock(FInstrument, FInstrumentLocked);
        FInstrumentLocked = false;
        if (FErrorLogLocked && errorLog) Unlock(errorLog, FErrorLogLocked);
        FErrorLogLocked = false;
        FPersistenceMgr = nullptr;
    } catch (...) {
        // The log reference is dropped on failure as well as on success; the caller still gets the
        // error.
        FErrorLog = nullptr;
        throw;
    }
    FErrorLog = nullptr;
}

// ---- TEMInstrument

void TEMInstrument::Constructed() {
    FSynchronousConnect = true;
    // Made before the other members, because the guarded getters and setters need it and the
    // objects created below receive this instrument.
    FLock = Rtl::New<TRTL_MREWSync>();
    FSampleContainer = CreateSampleContainer();
    FLogSession = Intf<IInstrLogSession>(static_cast<IInstrLogSession*>(Rtl::New<TInstrLogSession>(this)));
    FEmissionFilters = Rtl::Supports<IEMFilterList>(intDUDuvModelSvc::ExpModel()->CreateObject(
        &TEMFilterList::StaticClass(), AsEMRoot(), std::string()));
    FExcitationFilters = Rtl::Supports<IEMFilterList>(intDUDuvModelSvc::ExpModel()->CreateObject(
        &TEMFilterList::StaticClass(), AsEMRoot(), std::string()));
    TEMPersistent::Constructed();
}

// Winds down while the object is still whole and virtual calls still reach the descendant: first
// the connect thread, which calls ConnectEx on this object, then the connection, then the log
// session. Each stage swallows its errors so that the next one still runs.
void TEMInstrument::BeforeDestruction() {
    TEMPersistent::BeforeDestruction();
    try {
        CleanupConnectThread();
        if (GetConnected()) Disconnect(true);
    } catch (...) {
    }
    if (FLogSession) {
        try {
            if (auto impl = Rtl::Supports<IInstrLogSessionImpl>(FLogSession)) impl->InstrumentDestroying();
        } catch (...) {
        }
    }
}

// Repeats the wind-down of the thread and session for whatever BeforeDestruction left. The lock is
// freed last, because the steps before it may still use guarded fields.
TEMInstrument::~TEMInstrument() {
    try {
        CleanupConnectThread();
    } catch (...) {
    }
    if (FLogSession) {
        try {
            if (auto impl = Rtl::Supports<IInstrLogSessionImpl>(FLogSession)) impl->InstrumentDestroying();
        } catch (...) {
        }
        FLogSession = nullptr;
    }
    FErrorLog = nullptr;
    FOperationLog = nullptr;
    if (FLock) FLock->Free();
}

// An instrument running an activity counts as connected. isConnecting, isOnline and
// isDisconnecting do not.
bool TEMInstrument::GetConnected() {
    const TEMInstrumentState state = GetState();
    return state == isConnected || state == isActive;
}

std::string TEMInstrument::GetId() {
    TReadLock lock(FLock);
    return FId;
}

// Compares under the read side, writes under the write side and announces the change with no lock
// held, so a handler is free to call the guarded getters. An equal value announces nothing.
void TEMInstrument::SetId(const std::string& value) {
    {
        TReadLock lock(FLock);
        if (FId == value) return;
    }
    {
        TWriteLock lock(FLock);
        FId = value;
    }
    Modified(AsEMRoot(), "Id", mtUpdate);
}

TEMInstrumentState TEMInstrument::GetState() {
    TReadLock lock(FLock);
    return FState;
}

Intf<IEMComputer> TEMInstrument::GetComputer() {
    TReadLock lock(FLock);
    return FComputer;
}

Intf<IInstrActivity> TEMInstrument::GetCurrentActivity() {
    TReadLock lock(FLock);
    return FCurrentActivity;
}

std::string TEMInstrument::GetLastConnectedComputer() {
    TReadLock lock(FLock);
    return FLastConnectedComputer;
}

void TEMInstrument::SetLastConnectedComputer(const std::string& value) {
    {
        TWriteLock lock(FLock);
        if (FLastConnectedComputer == value) return;
        FLastConnectedComputer = value;
    }
    Modified(AsEMRoot(), "LastConnectedComputer", mtUpdate);
}

Intf<IInstrLogSession> TEMInstrument::GetLogSession() {
    TReadLock lock(FLock);
    return FLogSession;
}

// The current activity is not part of the stored data, so no change is announced.
void TEMInstrument::SetCurrentActivity(IInstrActivity* activity) {
    TWriteLock lock(FLock);
    FCurrentActivity = activity;
}

void TEMInstrument::SetState(TEMInstrumentState value) {
    TEMInstrumentState old;
    {
        TReadLock lock(FLock);
        if (FState == value) return;
    }
    {
        TWriteLock lock(FLock);
        // Taken under the write side, so StateChanged reports exactly the state that was replaced.
        old = FState;
        FState = value;
    }
    StateChanged(old);
}

// Announces on the main thread only, since listeners may touch the user interface there. A state
// set from another thread, as in a connect on the connect thread, is stored but raises no event
// here.
void TEMInstrument::StateChanged(TEMInstrumentState oldState) {
    if (!Core::isMainThread()) return;
    if (FOnStateChange) FOnStateChange(this, oldState, GetState());
    // The state is not stored: announcing it must not mark the stored instrument changed (which would also
    // write-lock it in the store).
    Modified(AsEMRoot(), "State", mtNonPersistentUpdate);
}

void TEMInstrument::doStatusChange() {
    if (FOnStatusChange) FOnStatusChange(this);
}

// Allowed only from isDisconnected. The synchronous form returns connected or raises. The
// asynchronous form returns as soon as its thread is executing, so the caller learns the outcome
// from the state and not from an exception.
void TEMInstrument::Connect(IEMComputer* computer, IQblDispatcherThread* dispatcher, bool updateKnownInstrument,
                            bool asynchronous, bool ignoreErrors) {
    if (GetState() != isDisconnected)
        throw EInstrument("The instrument is already connected!", 9096, NelkoES_Warning);
    SetState(isConnecting);
    if (asynchronous) {
        Intf<IInstrConnectActivity> activity(static_cast<IInstrConnectActivity*>(Rtl::New<TInstrConnectActivity>(
            static_cast<IEMInstrument*>(this), computer, dispatcher, updateKnownInstrument, ignoreErrors)));
        // The callback captures this instrument without a reference. That holds because
        // BeforeDestruction and the destructor both wait for the connect thread to end.
        activity->SetOnExecuteConnect([this](IEMComputer* c, IQblDispatcherThread* d, bool u) { ConnectEx(c, d, u); });
        // The pointer is about to be overwritten, so a thread left from an earlier connect is
        // ended and freed first.
        CleanupConnectThread();
        FConnectThread = Rtl::New<impXRL::TGenericActivityThread>(static_cast<intXRL::IControllerActivity*>(activity.get()));
        FConnectThread->Resume();
        FConnectThread->WaitForExecuting();
        return;
    }
    ConnectEx(computer, dispatcher, updateKnownInstrument);
}

void TEMInstrument::CleanupConnectThread() { impXRL::TGenericActivityThread::TerminateWaitFreeAndNil(FConnectThread); }

// The work shared by both forms of Connect. On failure it stops the log session it started and
// restores the previous computer. It does not reset the state, so after a failed connect
// Disconnect is the way back to isDisconnected.
void TEMInstrument::ConnectEx(IEMComputer* computer, IQblDispatcherThread* dispatcher, bool updateKnownInstrument) {
    if (!computer) throw EInstrument("Tried to connect to an unassigned computer object", 9099, NelkoES_Warning);
    // Set before DoConnect, because TXRLInstrument::DoConnect hands the dispatcher on to the
    // controller.
    FDispatcher = dispatcher;
    Intf<IEMComputer> previous = GetComputer();
    {
        TWriteLock lock(FLock);
        FComputer = computer;
    }
    try {
        // Remembers whether the session was running before this connect. A failure below and a
        // later Disconnect stop only a session that this connect started.
        FLogSessionWasActive = FLogSession->GetActive();
        // Start raises 9120 off the main thread. A connect on the connect thread therefore gets
        // past this line only with a session already active or in detect mode.
        if (!FLogSessionWasActive && !FDetectModeEnabled) FLogSession->Start();
        try {
            DoConnect();
            // The synchronous path always updates the known instrument.
            (void)updateKnownInstrument;
            // With FSynchronousConnect false the state does not become isConnected here; a family
            // that connects in stages has to call DoConnected itself.
            if (FSynchronousConnect) DoConnected(true);
        } catch (...) {
            if (FLogSession->GetActive() && !FLogSessionWasActive) {
                try {
                    FLogSession->Stop(true);
                } catch (...) {
                    // The failure to stop the session is only reported, so that the caller
                    // receives the reason the connect failed.
                    ReportSilentException(0, NelkoES_Warning, std::current_exception());
                }
            }
            throw;
        }
    } catch (...) {
        TWriteLock lock(FLock);
        FComputer = previous;
        throw;
    }
}

void TEMInstrument::DoConnected(bool updateKnownInstrument) {
    // The state changes first, so the manager and its listeners find the instrument connected when
    // they are told. The steps after it need a computer and are skipped without one.
    SetState(isConnected);
    Intf<IEMComputer> computer = GetComputer();
    if (!computer) return;
    if (updateKnownInstrument) computer->AcquireKnownInstrument(static_cast<IEMInstrument*>(this));
    InstrumentManager()->InstrumentConnected(this);
    // For a computer named LAB1 this stores "LAB1 at " followed by its address.
    SetLastConnectedComputer(computer->GetName() + " at " + computer->GetIPAddress());
}

// Allowed from each state but isDisconnected and isDisconnecting, so it also cleans up after a
// connect that failed halfway. A second call while one is running returns at once.
void TEMInstrument::Disconnect(bool flag) {
    const TEMInstrumentState state = GetState();
    if (state == isDisconnected || state == isDisconnecting) return;
    std::exception_ptr first;
    // Every step runs; the first failure is reported after the last.
    auto step = [&first](auto&& action) {
        try {
            action();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    };
    step([&] {
        // Set before the work begins: it makes repeated calls return early and makes GetInUse
        // answer false during the wind-down.
        SetState(isDisconnecting);
        DoDisconnect(flag);
    });
    step([&] {
        if (FLogSession && FLogSession->GetActive() && !FLogSessionWasActive) FLogSession->Stop(true);
    });
    // A separate step, so a device that fails to disconnect properly is still taken to
    // isDisconnected and reported to the manager.
    step([&] { DoDisconnected(); });
    step([&] {
        TWriteLock lock(FLock);
        FComputer = nullptr;
    });
    FDispatcher = nullptr;
    if (first) std::rethrow_exception(first);
}

void TEMInstrument::DoDisconnected() {
    SetState(isDisconnected);
    InstrumentManager()->InstrumentDisconnected(this);
}

// Needs isConnected, which rules out a second activity while one runs. It pairs with
// ActivityEnded, which brings the state back. The class name in the message falls back to
// "unnamed" for a null activity or one that is not a TObject.
void TEMInstrument::StartActivity(IInstrActivity* activity) {
    const TEMInstrumentState state = GetState();
    if (state != isConnected)
        throw EInstrument(NelkoFmt,
                          "Internal error: attempted to start an %s instrument activity when the instrument's state "
                          "was %s!",
                          {std::string(activity ? dynamic_cast<Rtl::TObject*>(activity)
                                                      ? dynamic_cast<Rtl::TObject*>(activity)->ClassName()
                                                      : "unnamed"
                                                : "unnamed"),
                           std::string(InstrumentStateName(state))},
                          9106, NelkoES_Warning);
    // Set before the state, so a listener told of isActive can already ask for the current
    // activity.
    SetCurrentActivity(activity);
    SetState(isActive);
}

// The counterpart of StartActivity: accepts only isActive and returns the instrument to
// isConnected, ready for the next activity. Which activity ended is not checked.
void TEMInstrument::ActivityEnded(IInstrActivity*) {
    const TEMInstrumentState state = GetState();
    if (state != isActive)
        throw EInstrument(NelkoFmt,
                          "Internal error: attempted to start an instrument activity when the instrument's state "
                          "was %s!",
                          {std::string(InstrumentStateName(state))}, 9095, NelkoES_Warning);
    SetCurrentActivity(nullptr);
    SetState(isConnected);
}

// Gives exclusive use to one holder and returns the key that Release asks for. A second
// reservation raises 9103 and names the present holder.
std::uint32_t TEMInstrument::Reserve(const std::string& by) {
    if (GetIsReserved())
        throw EInstrument(NelkoFmt,
                          "Internal error: %s attempted to reserve the instrument for exclusive use. The %s "
                          "instrument is already reserved by %s!",
                          {by, GetName(), FReservedBy}, 9103, NelkoES_Warning);
    FReservedBy = by;
    FReservationKey = Core::GetTickCount();
    // Zero is what Release writes back for a free instrument, so a tick count of exactly 0 is
    // replaced by 1.
    if (FReservationKey == 0) FReservationKey = 1;
    return FReservationKey;
}

// A wrong key is ignored without an error, so a caller with an outdated key cannot end someone
// else's reservation.
void TEMInstrument::Release(std::uint32_t key) {
    if (!GetIsReserved() || key != FReservationKey) return;
    FReservedBy.clear();
    FReservationKey = 0;
}

// Moves the error handler from the old port's log to the new one's. Without the first half, the
// old port would go on reporting its errors to this instrument.
void TEMInstrument::SetIOPort(IIOPort* port) {
    if (port == FIOPort.get()) return;
    if (FIOPort)
        if (Intf<IIOErrorLog> log = FIOPort->GetErrorLog()) log->SetOnChange(TIOPortErrorEvent());
    FIOPort = port;
    if (FIOPort)
        if (Intf<IIOErrorLog> log = FIOPort->GetErrorLog())
            log->SetOnChange(TIOPortErrorEvent::Bind<&TEMInstrument::HandleIOPortErrorEvent>(this));
}

// Setting the name it already has is accepted in each state; a different one needs isDisconnected,
// since an open connection belongs to the port named here.
void TEMInstrument::SetIOPortName(const std::string& value) {
    if (value == FIOPortName) return;
    if (GetState() != isDisconnected)
        throw EInstrument("Can't change the I/O port while the instrument is connected!", 9105, NelkoES_Warning);
    FIOPortName = value;
    Modified(AsEMRoot(), "IOPortName", mtUpdate);
}

void TEMInstrument::SetSubClass(IEMInstrumentSubClass* value) {
    if (value == FSubClass.get()) return;
    // Holds a reference to the old subclass, so that SubClassChanged can still use it after the
    // field has been overwritten.
    Intf<IEMInstrumentSubClass> old = FSubClass;
    FSubClass = value;
    SubClassChanged(old.get());
    Modified(AsEMRoot(), "SubClass", mtUpdate);
}

bool TEMInstrument::GetIsReadyToRun() {
    bool ready = false;
    // Starts from false, so a check that does not touch the flag counts as not ready.
    // CheckReadyToRun works the same way but raises 9109.
    ValidateReadyToRun(ready);
    return ready;
}

// Turns a missing answer into ENoHeartbeat, for callers that want an exception in place of the
// flag from HasHeartbeat.
void TEMInstrument::Heartbeat() {
    if (!HasHeartbeat()) throw ENoHeartbeat("Unable to communicate with instrument!", 9102, NelkoES_Warning);
}

bool TEMInstrument::VerifyCorrectInstrument() {
    // isActive is refused as well: the check may talk to the device and must not cut into a
    // running activity.
    if (GetState() != isConnected)
        throw EInstrument("Internal error: can't call VerifyCorrectInstrument unless the instrument state = "
                          "isConnected!",
                          9108, NelkoES_Warning);
    return DoVerifyCorrectInstrument();
}

// Detects by connecting: a successful connect leaves the id and subclass in this object, and they
// are returned from there. An instrument that was disconnected ends disconnected; one that was
// connected is connected again and stays so. If identification fails, the result is null, the id
// is empty and the instrument is disconnected.
Intf<IEMInstrumentSubClass> TEMInstrument::DetectOnPort(const std::string& portName, std::string& id,
                                                        IQblDispatcherThread* dispatcher, bool updateKnownInstrument) {
    if (!FDetectModeEnabled)
        throw EInstrument("Internal error: can only call the instrument's DetectOnPort method when instrument is in "
                          "detect mode!",
                          9100, NelkoES_Warning);
    // An instrument connected on COM3 and asked about COM4 raises 9101 instead of dropping its
    // connection.
    if (GetConnected() && FIOPortName != portName)
        throw EInstrument(NelkoFmt,
                          "Attempted to call the DetectOnPort method on a connected instrument (%s) whose port (%s) "
                          "is different than the port to be used in the detection (%s)!",
                          {GetName(), FIOPortName, portName}, 9101, NelkoES_Warning);
    try {
        if (!GetConnected()) {
            // This must come before Connect, as the port name can change only while disconnected.
            // The new name stays after the detection.
            SetIOPortName(portName);
            Connect(InstrumentManager()->GetComputer().get(), dispatcher, updateKnownInstrument, false, false);
            Disconnect(true);
        } else if (!DebugSkipReconnectDuringDetectOnPort) {
            Disconnect(false);
            Connect(InstrumentManager()->GetComputer().get(), dispatcher, updateKnownInstrument, false, false);
        }
        id = GetId();
        return FSubClass;
    } catch (const EUnableToIdentifySubclass&) {
    } catch (const EWrongSubclassIdentified&) {
    } catch (const EInstrumentIDMismatch&) {
    } catch (const EIOPortUnableToOpen&) {
    }
    try {
        // The failed connect has already left isDisconnected, so the state has to be taken back
        // before the object can be used again.
        Disconnect(true);
    } catch (...) {
    }
    id.clear();
    return nullptr;
}

std::string TEMInstrument::GetErrorLogGUID() {
    TReadLock lock(FLock);
    return FErrorLogGUID;
}

std::string TEMInstrument::GetOperationLogGUID() {
    TReadLock lock(FLock);
    return FOperationLogGUID;
}

void TEMInstrument::SetErrorLogGUID(const std::string& value) {
    {
        TWriteLock lock(FLock);
        if (value == FErrorLogGUID) return;
        FErrorLogGUID = value;
    }
    // Announced after the lock is released, like the other guarded setters.
    Modified(AsEMRoot(), "ErrorLogGUID", mtUpdate);
}

void TEMInstrument::SetOperationLogGUID(const std::string& value) {
    {
        TWriteLock lock(FLock);
        if (value == FOperationLogGUID) return;
        FOperationLogGUID = value;
    }
    Modified(AsEMRoot(), "OperationLogGUID", mtUpdate);
}

// GetErrorLog calls this when no stored log is found. Each family has its own kind of error log,
// so the base can only raise.
Intf<IEMInstrumentErrorLog> TEMInstrument::InstantiateErrorLog() {
    throw EInstrument(NelkoFmt, "The %s.InstantiateErrorLog method must be implemented by descendant classes!",
                      {std::string(ClassName())}, 9107, NelkoES_Warning);
}

// Stores the log, then calls ErrorLogAssigned; loaded tells it whether the log came from the store
// or is new.
void TEMInstrument::AssignErrorLog(IEMInstrumentErrorLog* log, bool loaded) {
    {
        TWriteLock lock(FLock);
        FErrorLog = log;
    }
    ErrorLogAssigned(loaded);
}

void TEMInstrument::AssignOperationLog(IEMOperationLog* log) {
    TWriteLock lock(FLock);
    FOperationLog = log;
}

// Loads or creates the log on first use and then keeps it. It looks under the read side first,
// which is the usual quick path, and takes the write side only when there is no log yet.
Intf<IEMInstrumentErrorLog> TEMInstrument::GetErrorLog() {
    {
        TReadLock lock(FLock);
        if (FErrorLog) return FErrorLog;
    }
    TWriteLock lock(FLock);
    // Checked again, because another thread may have made the log between the two locks. Without
    // this, two logs could be created and entries in one of them lost.
    if (FErrorLog) return FErrorLog;
    if (!FErrorLogGUID.empty()) {
        // The log is filed beside the instrument; a UID without an entry there gives a new log.
        Intf<BaseStore::IFolder> folder;
        if (Intf<BaseStore::IObjectEntry> entry = GetFolderEntry()) folder = entry->GetParentFolder();
        Intf<BaseStore::IFolderEntry> logEntry = folder ? folder->GetEntryByTargetUID(FErrorLogGUID) : nullptr;
        if (auto log = logEntry ? Rtl::Supports<IEMInstrumentErrorLog>(logEntry->GetTargetObject()) : nullptr) {
            // AssignErrorLog takes the write side once more while this thread holds it, so it
            // relies on nesting.
            AssignErrorLog(log.get(), true);
            SetupChildModification(Rtl::Supports<IEMRoot>(log).get());
            return FErrorLog;
        }
    }
    // Creating and naming a log may mark the instrument changed. A mere read must not do that, so
    // the mark is cleared again, but only if it was not there before.
    const bool wasModified = GetIsModified();
    Intf<IEMInstrumentErrorLog> log = InstantiateErrorLog();
    AssignErrorLog(log.get(), false);
    auto root = Rtl::Supports<IEMRoot>(log);
    // With an empty id the name becomes " Error Log", with a leading space; SaveErrorLog looks for
    // exactly that text.
    Rtl::Supports<IEMNamedObject>(root)->SetName(FId + " Error Log");
    root->ClearModified();
    if (!wasModified && GetIsModified()) ClearModified();
    return FErrorLog;
}

Intf<IEMOperationLog> TEMInstrument::CreateOperationLog() {
    return Rtl::Supports<IEMOperationLog>(
        intDUDuvModelSvc::ExpModel()->CreateObject(&TEMOperationLog::StaticClass(), AsEMRoot(), std::string()));
}

// Makes a named, unmodified log without marking the instrument changed. GetOperationLog calls it
// with the write side held, which covers the direct read of FId.
Intf<IEMOperationLog> TEMInstrument::NewOperationLog() {
    const bool wasModified = GetIsModified();
    Intf<IEMOperationLog> log = CreateOperationLog();
    auto root = Rtl::Supports<IEMRoot>(log);
    Rtl::Supports<IEMNamedObject>(root)->SetName(FId + " Operation Log");
    root->ClearModified();
    if (!wasModified && GetIsModified()) ClearModified();
    return log;
}

// Works like GetErrorLog, but loads the log by its UID from the persistence manager instead of
// searching the folder. Without a manager a log with a UID cannot be loaded: the result is null
// and the next call tries again.
Intf<IEMOperationLog> TEMInstrument::GetOperationLog() {
    {
        TReadLock lock(FLock);
        if (FOperationLog) return FOperationLog;
    }
    TWriteLock lock(FLock);
    // Another thread may have filled the field between the two locks.
    if (FOperationLog) return FOperationLog;
    if (FOperationLogGUID.empty()) {
        FOperationLog = NewOperationLog();
        return FOperationLog;
    }
    Intf<BaseStore::IPersistenceMgr> mgr = GetPersistenceMgr();
    if (!mgr) return nullptr;
    try {
        FOperationLog = Rtl::Supports<IEMOperationLog>(mgr->LoadObject(FOperationLogGUID, -1));
    } catch (const BaseStore::EObjectNotFound&) {
        FOperationLog = nullptr;
    }
    if (!FOperationLog) {
        // The stored log is gone: a new one is stored under a new UID at the next save.
        FOperationLog = NewOperationLog();
        // SaveLog takes a non-empty UID to mean the log is already in the store. Keeping the old
        // one would make it save in place instead of filing the new log in the folder.
        FOperationLogGUID.clear();
        return FOperationLog;
    }
    auto root = Rtl::Supports<IEMRoot>(FOperationLog);
    SetupChildModification(root.get());
    // One communication log upgraded from version 1 is enough to mark the whole log changed, so
    // the next save writes the upgraded form; hence the break.
    for (std::int32_t i = 0; i < FOperationLog->GetCount(); ++i) {
        Intf<IEMCommLog> comm = FOperationLog->GetItems(i)->GetCommLog();
        if (comm && comm->GetUpgradingFromVersion1()) {
            root->Modified(AsEMRoot(), std::string(), mtUpdate);
            break;
        }
    }
    return FOperationLog;
}

// GetState takes the read side again inside this one. A log that has not been loaded yet counts as
// inactive and is not loaded for the question.
bool TEMInstrument::OperationLogIsActive() {
    TReadLock lock(FLock);
    const TEMInstrumentState state = GetState();
    return (state == isConnected || state == isActive) && FOperationLog && FOperationLog->GetIsActive();
}

// Closes the active operation log entry at the end of a run with the experiment's name and the
// sample count.
void TEMInstrument::RunFinished(Rtl::IInterface* run) {
    TWriteLock lock(FLock);
    // Tested before GetOperationLog, which would otherwise load or create a log just to find it
    // inactive.
    if (!FOperationLog) return;
    Intf<IEMOperationLog> log = GetOperationLog();
    if (!log || !log->GetIsActive()) return;
    Intf<IEMOperationLogItem> item = log->GetActiveLog();
    // The experiment's name, when the run names one.
    if (auto named = Rtl::Supports<IEMNamedObject>(Intf<Rtl::IInterface>(run)); item && named)
        item->SetExperimentName(named->GetName());
    if (item && FSampleContainer) item->SetSamples(FSampleContainer->GetSampleCount());
    // Comes last, while the entry filled in above is still the active one.
    log->Deactivate();
}

// Saves a changed log. With a UID it is saved in place; without one it is filed in the instruments
// folder under a free name, and uid receives its new UID. An unchanged log or a null manager makes
// this a no-op.
void TEMInstrument::SaveLog(BaseStore::IPersistenceMgr* mgr, IEMRoot* log, std::string& uid) {
    if (!log || !log->GetIsModified() || !mgr) return;
    if (!uid.empty()) {
        mgr->SaveObject(log, std::string(), false);
        return;
    }
    Intf<BaseStore::IFolderSystem> folders = mgr->GetFolderSystem();
    Intf<BaseStore::IFolder> folder = folders ? folders->GetInstrumentsFolder() : nullptr;
    if (!folder) throw EInstrument("Instrumentsfolder is not available.", 9104, NelkoES_Warning);
    auto named = Rtl::Supports<IEMNamedObject>(Intf<IEMRoot>(log));
    // The suffix is added to the original name each time, so it does not pile up: if "A7 Error
    // Log" is taken, "A7 Error Log 1" is tried, then "A7 Error Log 2".
    const std::string base = named->GetName();
    for (int counter = 1; folder->GetEntryByName(named->GetName()); ++counter)
        named->SetName(base + " " + std::to_string(counter));
    folder->AddEntry(log, std::string());
    uid = Rtl::Supports<IEMPersistent>(Intf<IEMRoot>(log))->GetUID();
}

// Saves under the read side with a local copy of the UID, then stores the UID afterwards, because
// SetOperationLogGUID needs the write side. An unchanged UID is not announced.
void TEMInstrument::SaveOperationLog(BaseStore::IPersistenceMgr* mgr) {
    std::string uid;
    {
        TReadLock lock(FLock);
        auto root = Rtl::Supports<IEMRoot>(FOperationLog);
        if (!root) return;
        auto named = Rtl::Supports<IEMNamedObject>(root);
        // This is the name a log gets when it is created before the id is known. Once the id is
        // "A7", it becomes "A7 Operation Log".
        if (named->GetName() == " Operation Log") named->SetName(FId + " Operation Log");
        uid = FOperationLogGUID;
        SaveLog(mgr, root.get(), uid);
    }
    SetOperationLogGUID(uid);
}

void TEMInstrument::SaveErrorLog(BaseStore::IPersistenceMgr* mgr) {
    std::string uid;
    {
        TReadLock lock(FLock);
        auto root = Rtl::Supports<IEMRoot>(FErrorLog);
        if (!root) return;
        auto named = Rtl::Supports<IEMNamedObject>(root);
        // The same late naming as for the operation log: a log made with an empty id gets the id
        // in front now.
        if (named->GetName() == " Error Log") named->SetName(FId + " Error Log");
        uid = FErrorLogGUID;
        SaveLog(mgr, root.get(), uid);
    }
    SetErrorLogGUID(uid);
}

// Searches the instruments folder for another instrument of the same class with the same id; other
// then holds it. The comparison is exact, and an empty id is compared like any other.
bool TEMInstrument::InstrumentIdAlreadyExists(BaseStore::IPersistenceMgr* mgr, Intf<IEMInstrument>& other) {
    other = nullptr;
    Intf<BaseStore::IFolderSystem> folders = mgr ? mgr->GetFolderSystem() : nullptr;
    // Without an instruments folder there is nothing to compare with.
    Intf<BaseStore::IFolder> folder = folders ? folders->GetInstrumentsFolder() : nullptr;
    if (!folder) return false;
    const std::string ownClass = GetObjClass();
    const std::string id = GetId();
    for (std::int32_t i = 0; i < folder->GetEntryCount(); ++i) {
        Intf<BaseStore::IFolderEntry> entry = folder->GetEntries(i);
        auto pc = Rtl::Supports<BaseStore::IBasePersistenceCapable>(entry);
        // The class is compared on the entry first, so targets of other classes are not fetched.
        // An equal id in a different class is no duplicate.
        if (!pc || pc->GetObjClass() != ownClass) continue;
        auto candidate = Rtl::Supports<IEMInstrument>(entry->GetTargetObject());
        // This instrument's own entry would otherwise match itself at each save after the first.
        if (!candidate || candidate.get() == static_cast<IEMInstrument*>(this)) continue;
        if (candidate->GetId() == id) {
            other = candidate;
            return true;
        }
    }
    return false;
}

// Runs before the instrument is written. The duplicate check comes first, so a refused instrument
// leaves no logs in the store. The logs are saved next, because their UIDs are part of what the
// instrument then writes.
void TEMInstrument::DB_BeforeSave(BaseStore::IPersistenceMgr* mgr) {
    TEMPersistent::DB_BeforeSave(mgr);
    Intf<IEMInstrument> other;
    if (InstrumentIdAlreadyExists(mgr, other)) {
        EDuplicateInstrument error(NelkoFmt,
                                   "Another instrument (%s) already exists in the database with the same id (%s).\r\n"
                                   "Duplicate instruments are not allowed.",
                                   {Rtl::Supports<IEMNamedObject>(other)->GetName(), GetId()}, 9098,
                                   NelkoES_Warning);
        // Hands the existing instrument to whoever catches the error, so that it can be used in
        // place of the refused one.
        error.ExistingInstrument = Intf<Rtl::IInterface>(other.get());
        throw error;
    }
    std::string ownerUID;
    if (auto security = Rtl::Supports<BaseStore::ISecurityMgr>(Intf<Rtl::IInterface>(mgr)))
        if (auto admin = Rtl::Supports<BaseStore::IBasePersistenceCapable>(security->GetSystemAdmin()))
            ownerUID = admin->GetObjectId();
    {
        TWriteLock lock(FLock);
        // Logs belong to the system administrator, whoever logged the entries.
        for (Intf<IEMRoot> log : {Rtl::Supports<IEMRoot>(FOperationLog), Rtl::Supports<IEMRoot>(FErrorLog)}) {
            auto* stored = log ? dynamic_cast<TEMPersistent*>(log->GetObject()) : nullptr;
            // Without a security manager or administrator there is no owner to assign, and the
            // logs keep theirs.
            if (!stored || ownerUID.empty()) continue;
            if (stored->GetIsNew() || stored->GetOwnerId() != ownerUID) {
                stored->SetOwnerId(ownerUID);
                // The folder entry records an owner of its own, so it is changed together with the
                // log.
                if (auto entry = Rtl::Supports<BaseStore::IBasePCImpl>(stored->GetFolderEntry())) entry->SetOwnerId(ownerUID);
            }
        }
        // The save methods take both sides of the lock inside this write hold, which again relies
        // on nesting.
        if (auto log = Rtl::Supports<IEMRoot>(FOperationLog); log && log->GetIsModified()) SaveOperationLog(mgr);
        if (auto log = Rtl::Supports<IEMRoot>(FErrorLog); log && log->GetIsModified()) SaveErrorLog(mgr);
    }
    if (GetIsNew() && !ownerUID.empty()) SetOwnerId(ownerUID);
}

// The logs are stored as objects of their own, so they are cleared from the store along with the
// instrument. Only logs already loaded are reached; nothing is loaded for this.
void TEMInstrument::ClearPersistent() {
    Intf<BaseStore::IPersistenceMgr> mgr = GetPersistenceMgr();
    for (Intf<IEMRoot> log : {Rtl::Supports<IEMRoot>(FErrorLog), Rtl::Supports<IEMRoot>(FOperationLog)}) {
        auto* stored = log ? dynamic_cast<TEMPersistent*>(log->GetObject()) : nullptr;
        if (stored && mgr && stored->GetIsPersistent()) mgr->ClearPersistent(static_cast<IEMPersistent*>(stored));
    }
    TEMPersistent::ClearPersistent();
}

Intf<BaseModel::IEMContainer> TEMInstrument::GetContainer() {
    // Created on first use, so DoClear can simply drop the container and the next call makes a new
    // one.
    if (!FContainer) FContainer = CreateContainer();
    return FContainer;
}

void TEMInstrument::SetContainer(BaseModel::IEMContainer* value) {
    FContainer = value;
    Modified(AsEMRoot(), "Container", mtUpdate);
}

// The thread depends on the kind of instrument, so the subclass object makes it. A run cannot
// start before the subclass is known (9097).
BaseRuntime::TQblThread* TEMInstrument::CreateRunThread(Rtl::IInterface* runAccess) {
    if (!FSubClass) throw EInstrument("TEMInstrument.CreateRunThread: SubClass = nil!", 9097, NelkoES_Warning);
    return FSubClass->CreateRunThread(runAccess);
}

void TEMInstrument::CheckReadyToRun() {
    bool ready = false;
    ValidateReadyToRun(ready);
    if (!ready) throw EInstrument("Instrument is not ready to run!", 9109, NelkoES_Warning);
}

void TEMInstrument::SetInstrumentVersion(const std::string& value) {
    if (value == FInstrumentVersion) return;
    FInstrumentVersion = value;
    Modified(AsEMRoot(), "InstrumentVersion", mtUpdate);
}

void TEMInstrument::SetLastCalibrationDate(double value) {
    if (value == FLastCalibrationDate) return;
    FLastCalibrationDate = value;
    Modified(AsEMRoot(), "LastCalibrationDate", mtUpdate);
}

void TEMInstrument::SetEmissionFilters(IEMFilterList* value) {
    if (value == FEmissionFilters.get()) return;
    FEmissionFilters = value;
    Modified(AsEMRoot(), "EmissionFilters", mtUpdate);
}

void TEMInstrument::SetExcitationFilters(IEMFilterList* value) {
    if (value == FExcitationFilters.get()) return;
    FExcitationFilters = value;
    Modified(AsEMRoot(), "ExcitationFilters", mtUpdate);
}

std::string TEMInstrument::GetName() {
    // The name may be asked for before Constructed has made the lock; it is then read without one.
    if (!FLock) return TEMPersistent::GetName();
    TReadLock lock(FLock);
    return TEMPersistent::GetName();
}

void TEMInstrument::SetName(const std::string& value) {
    if (FLock) {
        // This guard ends before TEMPersistent::SetName is called, since DoSetName asks for the
        // write side and a thread must not wait for it behind its own read hold.
        TReadLock lock(FLock);
        if (TEMPersistent::GetName() == value) return;
    }
    TEMPersistent::SetName(value);
}

void TEMInstrument::DoSetName(const std::string& value) {
    if (!FLock) {
        TEMPersistent::DoSetName(value);
        return;
    }
    TWriteLock lock(FLock);
    TEMPersistent::DoSetName(value);
}

// An instrument that is being disconnected no longer counts as in use, even if the base still says
// so.
bool TEMInstrument::GetInUse() { return TEMPersistent::GetInUse() && GetState() != isDisconnecting; }

// Copies from another instrument or from a known-instrument entry; the latter supplies just id,
// port name and subclass. The port name goes through its setter, so a target that is connected
// raises 9105 when the name differs.
void TEMInstrument::Assign(Rtl::TPersistent* source) {
    TEMPersistent::Assign(source);
    if (auto* other = dynamic_cast<TEMInstrument*>(source)) {
        FDispatcher = other->FDispatcher;
        SetId(other->GetId());
        SetInstrumentVersion(other->GetInstrumentVersion());
        SetIOPortName(other->GetIOPortName());
        SetLastConnectedComputer(other->GetLastConnectedComputer());
        SetSubClass(other->GetSubClass().get());
        // The filters are copied into this instrument's own lists, so later changes to one
        // instrument's lists do not replace the other's. A pair with a missing list is skipped.
        for (auto [mine, theirs] : {std::pair{FEmissionFilters, other->FEmissionFilters},
                                    std::pair{FExcitationFilters, other->FExcitationFilters}})
            if (mine && theirs)
                Rtl::Supports<IIntfPersistent>(mine)->AssignIntf(Rtl::Supports<IIntfPersistent>(theirs).get());
        // The container is shared with the source, not copied, and asking for it may create it
        // there.
        FContainer = other->GetContainer();
    } else if (auto* known = dynamic_cast<TEMKnownInstrument*>(source)) {
        SetId(known->GetID());
        SetIOPortName(known->GetIOPortName());
        SetSubClass(known->GetSubClass().get());
    }
}

void TEMInstrument::ClearModified() {
    TEMPersistent::ClearModified();
    // The filter lists keep a changed mark of their own, so it has to be cleared here as well.
    for (auto& list : {FEmissionFilters, FExcitationFilters})
        if (auto root = Rtl::Supports<IEMRoot>(list)) root->ClearModified();
}

// The id and last computer are cleared directly under the lock, without announcing each one. The
// filter lists are emptied only for a deep clear.
void TEMInstrument::DoClear(bool notify, bool deep) {
    TEMPersistent::DoClear(notify, deep);
    {
        TWriteLock lock(FLock);
        FLastConnectedComputer.clear();
        FId.clear();
    }
    FContainer = nullptr;
    if (deep)
        for (auto& list : {FEmissionFilters, FExcitationFilters})
            if (auto root = Rtl::Supports<IEMRoot>(list)) root->Clear(notify, deep);
}

// A family that connects through an I/O port has to override this; the base raises so that a port
// error is not lost.
void TEMInstrument::HandleIOPortError(int, const std::string&) {
    throw Rtl::EAssertionFailed("HandleIOPortError must be overridden!!!");
}

Intf<IPubArticle> TEMInstrument::CreateInstrumentMessageArticle(const std::string& articleName,
                                                                const std::string& message) {
    return Intf<IPubArticle>(static_cast<IPubArticle*>(
        Rtl::New<TInstrumentMessageArticle>(AUT_INSTRUMENT, articleName, message, static_cast<IEMInstrument*>(this))));
}

void TEMInstrument::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    TEMPersistent::SaveToStream(writer, owner);
    // With option 16 set only the base part is written. LoadFromStream makes the same test, so
    // both sides must run with the same option.
    if (writer->OptionsAreSet(16)) return;
    writer->WriteString(FId, "InstrumentId");
    writer->WriteString(FLastConnectedComputer, "LastConnectedComputer");
    writer->WriteString(FInstrumentVersion, "InstrumentVersion");
    // The subclass is stored by name and looked up again on loading; no subclass is written as an
    // empty text.
    writer->WriteString(FSubClass ? Rtl::Supports<IEMNamedObject>(FSubClass)->GetName() : std::string(), "SubClass");
    writer->WriteString(FIOPortName, "IOPortName");
    writer->WriteString(FOperationLogGUID, "OperationLogGUID");
    writer->WriteString(FErrorLogGUID, "ErrorLogGUID");
    writer->WriteDateTime(FLastCalibrationDate, "LastCalibrationDate");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FEmissionFilters).get(), this, "EmissionFilters");
    writer->WriteObject(Rtl::Supports<IQblStreamable>(FExcitationFilters).get(), this, "ExcitationFilters");
}

// Reads in the order SaveToStream writes. Most values fall back to what the object already holds
// when the stream lacks them. Fields are set directly and without the lock, so the object should
// not be shared while it loads.
void TEMInstrument::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    TEMPersistent::LoadFromStream(reader, owner, version);
    if (reader->OptionsAreSet(16)) return;
    FId = reader->ReadString("InstrumentId", FId);
    FLastConnectedComputer = reader->ReadString("LastConnectedComputer", FLastConnectedComputer);
    if (version >= 2) FInstrumentVersion = reader->ReadString("InstrumentVersion", FInstrumentVersion);
    // Two keys can carry the subclass name. What "InstrumentClass" gives is the default for
    // reading "SubClass": with only the first present its value is used, with both present
    // "SubClass" wins. The port name below is read in the same way.
    std::string subClassName = reader->ReadString(
        "InstrumentClass", FSubClass ? Rtl::Supports<IEMNamedObject>(FSubClass)->GetName() : std::string());
    subClassName = reader->ReadString("SubClass", subClassName);
    FIOPortName = reader->ReadString("ioportname", FIOPortName);
    FIOPortName = reader->ReadString("IOPortName", FIOPortName);
    // The log GUIDs default to empty and not to the present value, so an instrument loaded from a
    // stream without them does not stay tied to the logs of its earlier content.
    FOperationLogGUID = reader->ReadString("OperationLogGUID", std::string());
    FErrorLogGUID = reader->ReadString("ErrorLogGUID", std::string());
    FLastCalibrationDate = reader->ReadDateTime("LastCalibrationDate", FLastCalibrationDate);
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FEmissionFilters).get(), this, "EmissionFilters");
    reader->ReadObject(Rtl::Supports<IQblStreamable>(FExcitationFilters).get(), this, "ExcitationFilters");
    Intf<IEMInstrumentSubClass> subClass;
    if (Intf<IEMList> subClasses = InstrumentManager()->GetInstrumentSubClasses())
        subClass = Rtl::Supports<IEMInstrumentSubClass>(subClasses->ByObjectName(subClassName));
    // A name the instrument manager does not know gives a null subclass; CreateRunThread then
    // raises 9097.
    SetSubClass(subClass.get());
}

// ---- TXRLInstrument

void TXRLInstrument::Constructed() {
    TEMInstrument::Constructed();
    // The controller is made before the lock is taken, so the descendant's code does not run under
    // it.
    Intf<intXRL::IController> controller = InstantiateController();
    TWriteLock lock(GetLock());
    FController = controller;
}

void TXRLInstrument::BeforeDestruction() {
    // The base goes first, because its Disconnect may still need the controller and its callbacks.
    // Afterwards the callbacks are removed, so a controller that is held elsewhere does not call
    // into an instrument being destroyed.
    TEMInstrument::BeforeDestruction();
    if (FController) {
        FController->SetOnSendingPacket(nullptr);
        FController->SetOnHandlingReceivedPacket(nullptr);
        FController->SetOnPacketError(nullptr);
        FController->SetOnActivityStateChange(nullptr);
    }
}

TXRLInstrument::~TXRLInstrument() {
    // Covers an instrument whose callbacks are still set at this point, then releases the
    // controller.
    if (FController) {
        FController->SetOnSendingPacket(nullptr);
        FController->SetOnHandlingReceivedPacket(nullptr);
        FController->SetOnPacketError(nullptr);
        FController->SetOnActivityStateChange(nullptr);
        FController = nullptr;
    }
}

Intf<intXRL::IController> TXRLInstrument::GetController() {
    TReadLock lock(GetLock());
    return FController;
}

// Constructed calls this, so a descendant that does not override it cannot be created: 9115 is
// raised during construction.
Intf<intXRL::IController> TXRLInstrument::InstantiateController() {
    throw EInstException(NelkoFmt, "The %s method must be overridden by descendants!",
                         {std::string(ClassName())}, 9115, NelkoES_Warning);
}

void TXRLInstrument::DoConnect() {
    TEMInstrument::DoConnect();
    // Comes after ConnectEx has stored the dispatcher, so the controller delivers through the one
    // given for this connection.
    if (Intf<intXRL::IController> controller = GetController()) controller->SetDispatcher(GetDispatcher().get());
}

void TXRLInstrument::ValidateReadyToRun(bool& ready) {
    Intf<intXRL::IController> controller = GetController();
    // Without a controller the instrument is not ready; otherwise the controller decides.
    ready = controller && controller->GetIsReadyToRun();
}

// Matches the version name reported by the controller with the names of the registered subclasses.
// Null means it could not be identified: no controller, no version yet, or no subclass of that
// name.
Intf<IEMInstrumentSubClass> TXRLInstrument::IdentifyInstrumentSubClass() {
    Intf<intXRL::IController> controller = GetController();
    if (!controller) return nullptr;
    Intf<intXRL::IInstrumentVersion> version = controller->GetInstrumentVersion();
    if (!version) return nullptr;
    Intf<IEMList> subClasses = InstrumentManager()->GetInstrumentSubClasses();
    return subClasses ? Rtl::Supports<IEMInstrumentSubClass>(subClasses->ByObjectName(version->GetName())) : nullptr;
}

// ---- TInstrConnectActivity

intXRL::IController* TInstrConnectActivity::ControllerOf(IEMInstrument* instrument) {
    // Called while the base class is being initialised, before the activity's own members exist.
    // An instrument of another kind thus raises 9129 before an activity comes into being.
    auto xrl = Rtl::Supports<IXRLInstrument>(Intf<IEMInstrument>(instrument));
    if (!xrl)
        throw EInstrument("Instrument Connect Activity can only be used with XRLInstruments!!!", 9129,
                          NelkoES_Warning);
    // The instrument holds its controller for its whole life.
    return xrl->GetController().get();
}

TInstrConnectActivity::TInstrConnectActivity(IEMInstrument* instrument, IEMComputer* computer,
                                             IQblDispatcherThread* dispatcher, bool updateKnownInstrument,
                                             bool ignoreErrors)
    : impXRL::TControllerActivity(ControllerOf(instrument)), FComputer(computer), FDispatcher(dispatcher),
      FIgnoreErrors(ignoreErrors), FInstrument(Rtl::Supports<IXRLInstrument>(Intf<IEMInstrument>(instrument))),
      FUpdateKnownInstrument(updateKnownInstrument) {}

// Runs on the connect thread and calls back into TEMInstrument::ConnectEx with the arguments kept
// from Connect. Without a callback it does nothing. With FIgnoreErrors set a failed connect ends
// quietly, and only the instrument's state shows it.
void TInstrConnectActivity::DoExecute() {
    if (!FOnExecuteConnect) return;
    try {
        FOnExecuteConnect(FComputer.get(), FDispatcher.get(), FUpdateKnownInstrument);
    } catch (...) {
        if (!FIgnoreErrors) throw;
    }
}

// ---- TInstrumentConnectThread

TInstrumentConnectThread::TInstrumentConnectThread(IEMInstrument* instrument, IEMComputer* computer)
    : BaseRuntime::TQblSafeThread(true, "ConnectThread"), FComputer(computer), FInstrument(instrument) {}

void TInstrumentConnectThread::AfterConstruction() {
    BaseRuntime::TQblSafeThread::AfterConstruction();
    // Reference counting is off, so a passing interface reference cannot free the thread; its
    // creator owns it.
    SetEnableRefCount(false);
}

void TInstrumentConnectThread::DoExecute() {
    BaseRuntime::TQblSafeThread::DoExecute();
    if (!FInstrument) return;
    try {
        // Uses the synchronous form, as this already is a thread of its own. Errors are swallowed
        // so that none leaves the thread; the outcome has to be read from the instrument's state.
        FInstrument->Connect(FComputer.get(), nullptr, true, false, false);
    } catch (...) {
    }
}

} // namespace DeviceModel::impZDInstrument
