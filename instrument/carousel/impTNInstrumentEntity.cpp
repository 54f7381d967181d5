/*
 * Connects a carousel instrument over an I/O port, identifies it and sends the errors and traffic
 * of its runs to the logs. Connecting goes up in a fixed order: port, message objects, sub-class,
 * PIC with packet monitor, serial numbers. A stage that fails undoes its own work, and
 * disconnecting takes the stages down in reverse, carrying on past errors. Once connected, device
 * calls go through the PIC to its step or temperature processor. FPicLock guards the PIC and the
 * protocol dispatch, FErrorLogLock the assigned error log, since other threads may read them
 * meanwhile.
 */
#include "instrument/carousel/impTNInstrumentEntity.h"

#include "instrument/carousel/TNClock.h"
#include "instrument/carousel/impTNActivity.h"
#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNInstrError.h"
#include "instrument/carousel/impTNInstrument.h"
#include "instrument/carousel/impTNOperationLog.h"
#include "instrument/carousel/impTNProtocolDispatch.h"
#include "instrument/impAproIOPort.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "model/intDUDuvModelSvc.h"
#include "model/uModelClassIds.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/core/DebugOutput.h"
#include "platform/modelport/ComDevice.h"
#include "platform/rtl/SysUtils.h"

#include <chrono>
#include <thread>

namespace TNModel {

using namespace DeviceModel;
using namespace DeviceModel::intZDInstrument;
using BaseRuntime::NelkoES_Info;
using BaseRuntime::NelkoES_Warning;
using BaseRuntime::NelkoFmt;
using Rtl::Intf;

namespace {

// Holds the write side of a lock for one scope, so that it is also released when an exception
// leaves the scope. Copying is deleted because a second copy would call StopWriting again for a
// single StartWriting.
class TLockWrite {
public:
    // The lock is used at once without a test, so it must not be null; it is borrowed and has to
    // outlive this object.
    explicit TLockWrite(BaseRuntime::TRTL_MREWSync* lock) : FLock(lock) { FLock->StartWriting(); }
    ~TLockWrite() { FLock->StopWriting(); }
    TLockWrite(const TLockWrite&) = delete;
    TLockWrite& operator=(const TLockWrite&) = delete;

private:
    BaseRuntime::TRTL_MREWSync* FLock;
};

// Blocks the calling thread for the whole wait, so a connect or a calibration check that uses it
// holds up its caller.
void Sleep(std::int32_t aMs) { std::this_thread::sleep_for(std::chrono::milliseconds(aMs)); }

// Walks from Nelko to its service manager to the model extension. A gap at any point gives null
// instead of an exception; Constructed turns that null into a failed construction.
Intf<ITNExpModelExtension> FindExtension() {
    if (BaseRuntime::NelkoInstalled())
        if (auto nelko = BaseRuntime::Nelko())
            if (auto manager = nelko->GetServiceManager())
                return Rtl::Supports<ITNExpModelExtension>(manager->FindService(ITNExpModelExtension::IID));
    return nullptr;
}

// The processor-switch commands of the PIC.
bool IsSwitchCommand(std::uint8_t aByte) {
    // Both ends of the range belong to it: 18 and 25 are switch commands, 17 and 26 are not. Of
    // the high values just 216, 219 and 220 count, so 217 and 218 do not.
    return (aByte >= 18 && aByte <= 25) || aByte == 216 || aByte == 219 || aByte == 220;
}

} // namespace

// ---- Construction

void TTNInstrument::Constructed() {
    FMonitoredCommands = {0x2C, 0x2D, 0x3A};
    // SetIOPort uses FCmdEnv without a null test, so the environment has to exist before a port
    // can be assigned. It is therefore made ahead of the base's Constructed.
    FCmdEnv = Intf<ITNCommandEnvironment>(
        static_cast<ITNCommandEnvironment*>(Rtl::New<TTNCommandEnvironment>(static_cast<ITNInstrument*>(this))));
    // Both events are bound to this object's address. The destructor has to empty them again
    // before the object goes.
    FCmdEnv->SetOnCommandSend(TTNCommandSendEvent::Bind<&TTNInstrument::HandleCommandSend>(this));
    FCmdEnv->SetOnProtocolSend(TTNProtocolSendEvent::Bind<&TTNInstrument::HandleProtocolSend>(this));
    FAcceptAnyProtocolError = false;
    FMoveCarouselConstantly = true;
    TEMInstrument::Constructed();
    // Without the model extension the object must not come into use, so a missing one ends
    // construction with an assertion.
    FModelExtension = FindExtension();
    if (!FModelExtension) throw Rtl::EAssertionFailed("Thermion Experiment Model not found!");
}

void TTNInstrument::BeforeDestruction() {
    // The base disconnects while the family's overrides still answer.
    TEMInstrument::BeforeDestruction();
    // Catches the case where the base's disconnect left the monitor running; if it is already
    // stopped, StopPacketMonitor returns at once. Exceptions are swallowed so that destruction can
    // go on.
    try {
        StopPacketMonitor();
    } catch (...) {
    }
}

TTNInstrument::~TTNInstrument() {
    FAssignedErrorLog = nullptr;
    // The environment is reference counted and another holder may keep it longer than this object
    // lives. Its events and its link back to the instrument are therefore cleared before the
    // reference is dropped.
    if (FCmdEnv) {
        FCmdEnv->SetOnCommandSend(TTNCommandSendEvent());
        FCmdEnv->SetOnProtocolSend(TTNProtocolSendEvent());
        FCmdEnv->ClearInstrumentProperties();
    }
    FCmdEnv = nullptr;
}

// ---- Stored form

void TTNInstrument::LoadFromStream(BaseRuntime::IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The base part comes first, as in SaveToStream; the fields below follow in the same order and
    // under the same names as they are written there.
    TEMInstrument::LoadFromStream(reader, owner, version);
    // SaveToStream tests the same option and then writes none of these fields. The two tests have
    // to stay alike, or the reader would look for fields that were not written.
    if (reader->OptionsAreSet(16)) return;
    FRunCount = reader->ReadInteger("RunCount", FRunCount);
    // The counter is unsigned but the stream holds a signed 64-bit number. The casts here and in
    // SaveToStream carry the same 64 bits in both directions.
    FMeasurementCount = static_cast<std::uint64_t>(
        reader->ReadInt64("MeasurementCount", static_cast<std::int64_t>(FMeasurementCount.load())));
    FMoveCarouselConstantly = reader->ReadBoolean("MoveCarouselConstantly", FMoveCarouselConstantly);
    // The stored wish is passed through EffectiveMoveCarousel together with the current sub-class.
    // GetMoveCarouselConstantly repeats this at each read, so a sub-class that becomes known later
    // still counts.
    FMoveCarouselConstantly = EffectiveMoveCarousel(TNSubClass().get(), FMoveCarouselConstantly);
    FPM_DrawingNumberofOptic = reader->ReadString("PM_DrawingNumberofOptic", std::string());
    FPM_FinalCheckDate = reader->ReadString("PM_FinalCheckDate", std::string());
    FPM_FirmwareVersion = reader->ReadString("PM_FirmwareVersion", std::string());
    FPM_OpticSerialNumber = reader->ReadString("PM_OpticSerialNumber", std::string());
    FPM_ServiceDate = reader->ReadString("PM_ServiceDate", std::string());
    // The flag outlasts the session: when it is loaded as true, DoConnect refuses before it
    // touches the port.
    FPhotometerUnusable = reader->ReadBoolean("PM_Unusable", false);
}

void TTNInstrument::SaveToStream(BaseRuntime::IQblStreamWriter* writer, Rtl::TObject* owner) {
    // A field name changed here must be changed in LoadFromStream as well, or the stored value is
    // not found again.
    TEMInstrument::SaveToStream(writer, owner);
    if (writer->OptionsAreSet(16)) return;
    writer->WriteInteger(FRunCount, "RunCount");
    writer->WriteInt64(static_cast<std::int64_t>(FMeasurementCount.load()), "MeasurementCount");
    writer->WriteBoolean(FMoveCarouselConstantly, "MoveCarouselConstantly");
    writer->WriteString(FPM_DrawingNumberofOptic, "PM_DrawingNumberofOptic");
    writer->WriteString(FPM_FinalCheckDate, "PM_FinalCheckDate");
    writer->WriteString(FPM_FirmwareVersion, "PM_FirmwareVersion");
    writer->WriteString(FPM_OpticSerialNumber, "PM_OpticSerialNumber");
    writer->WriteString(FPM_ServiceDate, "PM_ServiceDate");
    writer->WriteBoolean(FPhotometerUnusable, "PM_Unusable");
}

// ---- Objects the instrument makes

Intf<IEMSampleContainer> TTNInstrument::CreateSampleContainer() {
    return Rtl::Supports<IEMSampleContainer>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TTNCarousel::StaticClass(), nullptr, std::string()));
}

// RunStarting casts the log's object to TTNOperationLog and throws when that fails, so another
// class returned here would stop runs from starting.
Intf<IEMOperationLog> TTNInstrument::CreateOperationLog() {
    return Rtl::Supports<IEMOperationLog>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TTNOperationLog::StaticClass(), AsEMRoot(), std::string()));
}

Intf<IEMInstrumentErrorLog> TTNInstrument::InstantiateErrorLog() {
    return Rtl::Supports<IEMInstrumentErrorLog>(BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(
        &TTNInstrumentErrorLog::StaticClass(), AsEMRoot(), std::string()));
}

BaseRuntime::TQblThread* TTNInstrument::CreateSelfTestThread() {
    return Rtl::New<TSelfTestThread>(true, static_cast<ITNInstrument*>(this));
}

// Null when the base has no error log or the log does not support the interface. Callers in this
// class test for it and then drop the entry.
Intf<ITNInstrumentErrorLog> TTNInstrument::TNErrorLog() {
    return Rtl::Supports<ITNInstrumentErrorLog>(TEMInstrument::GetErrorLog());
}

// Null until a sub-class has been loaded or identified, so callers have to test the result.
Intf<ITNInstrumentSubClass> TTNInstrument::TNSubClass() {
    return Rtl::Supports<ITNInstrumentSubClass>(TEMInstrument::GetSubClass());
}

// ---- The port

void TTNInstrument::SetIOPort(IIOPort* port) {
    Intf<IIOPort> old = GetIOPort();
    // Assigning the same port again changes nothing, which keeps the event and the command
    // environment as they are.
    if (port == old.get()) return;
    // The old port lives on in the computer's list and may be opened by another instrument. Its
    // event is emptied so that it no longer calls this one.
    if (old) old->SetBeforeOpen(TIOPortEvent());
    TEMInstrument::SetIOPort(port);
    // Bound while the port is still closed: Connect_OpenPorts assigns the port first and opens it
    // afterwards, so HandleBeforeOpen can set the line in time.
    if (port) port->SetBeforeOpen(TIOPortEvent::Bind<&TTNInstrument::HandleBeforeOpen>(this));
    // The command environment follows each change, including the null that Disconnect_ClosePorts
    // assigns.
    FCmdEnv->SetIOPort(port);
}

// Sets the line to 19200 baud, 8 data bits, no parity and 1 stop bit just before the port opens. A
// port that is not an asynchronous serial one, or has no device, keeps its own settings.
void TTNInstrument::HandleBeforeOpen(IIOPort* aPort) {
    if (auto serial = Rtl::Supports<IAsyncProIOPort>(Intf<IIOPort>(aPort)))
        if (ModelPort::TComDevice* device = serial->GetComPort()) {
            device->Baud = 19200;
            device->DataBits = 8;
            device->StopBits = 1;
            device->Parity = ModelPort::TParity::None;
        }
}

// The entry gets the time of this call, since the port passes no time along. Without an error log
// the error is dropped.
void TTNInstrument::HandleIOPortError(int aError, const std::string& aMsg) {
    if (Intf<ITNInstrumentErrorLog> log = TNErrorLog()) log->Log(aError, BaseRuntime::NelkoNow(), aMsg);
}

// ---- Connecting

void TTNInstrument::DoConnect() {
    // UpdatePhotometerSignalStrengths sets this flag after a message register error, and it is
    // stored with the instrument. The check stands first so that nothing has to be undone.
    if (FPhotometerUnusable)
        throw EPhotometerUnusable("The instrument cannot be used due to a photometer error!!!", 9204,
                                  BaseRuntime::NelkoES_Info);
    TEMInstrument::DoConnect();
    // Stands outside the try blocks because it closes and releases the port itself when it fails.
    Connect_OpenPorts();
    try {
        Connect_InitObjects();
    } catch (...) {
        // Connect_InitObjects has already taken its own objects down when it throws, so only the
        // port is left to close.
        Disconnect_ClosePorts();
        throw;
    }
    // Connect_InitInstrument cleans up after its own failure. The flag limits the extra
    // Disconnect_FinalizeInstrument below to failures that come later, for example in
    // UpdateLidOpenStatus.
    bool initialised = false;
    try {
        Intf<ITNErrorTransaction> transaction = CreateErrorTransaction(this, etrRaise, etrRaise, etrSilent, ethAll, true);
        try {
            Connect_InitInstrument();
            initialised = true;
            // Sub-classes with a version below 1.3, such as 1.2, get a pause of 500 ms before the
            // lid status is asked for.
            if (Intf<IEMInstrumentSubClass> sub = TEMInstrument::GetSubClass())
                if (sub->GetVersion() < 1.3) Sleep(TNClock::Ms(500));
            UpdateLidOpenStatus();
        } catch (...) {
            // An exception from this Commit is swallowed so that the error which broke the connect
            // is the one that goes on.
            try {
                transaction->Commit(false);
            } catch (...) {
            }
            throw;
        }
        // Outside the inner try but inside the outer one: if this Commit throws, Commit(false) is
        // not called on top, yet the connection is still taken down.
        transaction->Commit(true);
    } catch (...) {
        // The teardown runs in the reverse order of the set-up. Each step has its own try, so one
        // failure does not keep the later steps from running, and the port is still released.
        if (initialised) {
            try {
                Disconnect_FinalizeInstrument(false);
            } catch (...) {
                TNSilentException(std::current_exception());
            }
        }
        try {
            Disconnect_FinalizeObjects();
        } catch (...) {
            TNSilentException(std::current_exception());
        }
        try {
            Disconnect_ClosePorts();
        } catch (...) {
            TNSilentException(std::current_exception());
        }
        // The handlers above have finished by now, so this rethrows the error that stopped the
        // connect and not one from the teardown.
        throw;
    }
}

void TTNInstrument::Connect_OpenPorts() {
    const std::string name = GetIOPortName();
    Intf<IIOPort> port = GetIOPort();
    // A port already held under the configured name is used again. A changed name, or no port at
    // all, starts the search below.
    if (!port || port->GetName() != name) {
        Intf<IIOPort> found;
        if (Intf<IEMComputer> computer = GetComputer())
            for (std::int32_t i = 0; i < computer->GetIOPortCount() && !found; ++i)
                if (Intf<IIOPort> candidate = computer->GetIOPorts(i); candidate && candidate->GetName() == name)
                    found = candidate;
        // The computer lists the ports it found when it was made; a port of the machine's port table added
        // since joins its list, so that every instrument of this computer shares the one port object.
        if (!found)
            if (Intf<IEMComputer> computer = GetComputer())
                for (const auto& [tableName, path] : ModelPort::ComPortTable())
                    if (tableName == name && !path.empty()) {
                        // The name is set before the port joins the list, because later searches
                        // compare names.
                        found = IOPortFactory->CreateIOPort("PT_ASYNC_PRO");
                        found->SetName(name);
                        computer->AddIOPort(found.get());
                        break;
                    }
        if (!found)
            throw EIOPortInvalidPort(NelkoFmt, "Unable to recognize \"%s\" as a valid port on this computer!", {name},
                                     1944, NelkoES_Warning);
        // This instrument has not opened the port yet, so an open one is in use elsewhere. The
        // check works because instruments of the same computer share one port object.
        if (found->GetIsOpen())
            throw EIOPortAlreadyOpen(NelkoFmt,
                                     "Port %s is currently unavailable (possibly in use by another instrument or "
                                     "process).",
                                     {name}, 9201, NelkoES_Warning);
        // Must come before Open, as SetIOPort binds the event that sets baud rate and format.
        SetIOPort(found.get());
        port = found;
    }
    try {
        port->SetDefaultTimeout(250);
        try {
            port->Open();
        } catch (const EIOPort&) {
            // The port's error log says why; the message below carries it.
        }
        // The port's state decides, not the exception: an EIOPort from Open was swallowed above,
        // and a port that stayed closed without throwing ends here too. With an empty error log
        // the text remains "Unknown error!".
        if (!port->GetIsOpen()) {
            std::string text = "Unknown error!";
            if (Intf<IIOErrorLog> log = port->GetErrorLog(); log && log->GetCount() > 0)
                if (auto entry = Rtl::Supports<IIOErrorEntry>(log->Last()))
                    text = "Error location: " + entry->GetVars("Method") + "\r\nError type: " +
                           entry->GetVars("ErrorType") + "\r\nMessage: " + entry->GetVars("Message");
            throw EIOPortUnableToOpen(text, 9202, NelkoES_Warning);
        }
    } catch (...) {
        // Also lets go of the port, so the next connect searches for it by name again.
        Disconnect_ClosePorts();
        throw;
    }
}

void TTNInstrument::Connect_InitObjects() {
    Intf<IIOPort> port = GetIOPort();
    if (!port || !port->GetIsOpen())
        throw Rtl::EAssertionFailed("Attempted to call Connect_InitObjects when the IOPort was closed!");
    try {
        FGarbageHandler = Rtl::As<ICharMessageHandler>(IOPortFactory->CreateMessageHandler("MH_NULLHANDLER"));
        // This handler takes any data and is installed at the end, so that the handlers for real
        // messages come before it. What they leave over goes to HandleGarbage.
        FGarbageHandler->SetInstallAtEnd(true);
        FGarbageHandler->SetHandleAnyData(true);
        // The event is set before the handler is installed. The port is already open, so bytes may
        // arrive as soon as it is in place.
        FGarbageHandler->SetOnFoundTarget(TOnFoundTargetEvent::Bind<&TTNInstrument::HandleGarbage>(this));
        port->InstallMessageHandler(FGarbageHandler.get());
        {
            // The mutex is not recursive, and the dispatch is constructed while it is held. That
            // constructor must therefore not call GetPic or GetProtocolDispatch.
            std::lock_guard<std::mutex> lock(FPicLock);
            FProtocolDispatch = Intf<ITNProtocolDispatch>(
                static_cast<ITNProtocolDispatch*>(Rtl::New<TTNProtocolDispatch>(static_cast<ITNInstrument*>(this))));
        }
        // The environment is told last, when the garbage handler and the protocol dispatch are
        // both in place.
        Rtl::As<ICmdEnvImpl>(FCmdEnv)->IOPortConnecting(this);
    } catch (...) {
        // Works from any point of the set-up, because the teardown tests each part before it uses
        // it.
        Disconnect_FinalizeObjects();
        throw;
    }
}

// Asks the device for its series and looks that name up among the registered sub-classes. The
// result is not null: a missing manager or an unknown name ends in error 9205. The question goes
// over the line, so the port must be open and the command environment connected.
Intf<IEMInstrumentSubClass> TTNInstrument::IdentifyInstrumentSubClass() {
    Intf<IIOPort> port = GetIOPort();
    if (!port || !port->GetIsOpen())
        throw Rtl::EAssertionFailed("The IOPort must be assigned and open before calling IdentifyInstrumentSubClass!");
    const std::string name = IdentifySeries(FCmdEnv.get());
    Intf<IEMInstrumentSubClass> found;
    if (Intf<IInstrumentManager> manager = InstrumentManager())
        found = Rtl::Supports<IEMInstrumentSubClass>(manager->GetInstrumentSubClasses()->ByObjectName(name));
    if (!found)
        throw EUnableToIdentifySubclass("Unable to identify the Thermion instrument's subclass!", 9205, NelkoES_Warning);
    return found;
}

void TTNInstrument::Connect_InitInstrument() {
    // Each connect starts afresh. UnableToCommunicate sets the flag, and while it is set AfterRTF
    // and QueryStatistics leave the device alone.
    FCommunicationFailed = false;
    if (!GetIOPort())
        throw EThermion("Can't initialize the Thermion instrument. No I/O port has been assigned!", 9199,
                        NelkoES_Warning);
    Intf<IEMInstrumentSubClass> stored = TEMInstrument::GetSubClass();
    // The stored sub-class is taken without asking only if there is one and the debug switch is
    // on. In the other cases the device is asked, also on a first connect with the switch on.
    Intf<IEMInstrumentSubClass> identified =
        stored && DebugAssumeCurrentSubClassIsCorrect.load() ? stored : IdentifyInstrumentSubClass();
    if (stored) {
        // Compared by name, not by object. A difference throws error 9200 and leaves the stored
        // sub-class untouched; when the debug switch supplied the stored one, both names are the
        // same.
        const std::string storedName = Rtl::As<BaseModel::IEMNamedObject>(stored)->GetName();
        const std::string identifiedName = Rtl::As<BaseModel::IEMNamedObject>(identified)->GetName();
        if (storedName != identifiedName)
            throw EWrongSubclassIdentified(NelkoFmt,
                                           "The stored object reports the instrument subclass to be of type %s, but "
                                           "the instrument \"says\" the type is %s!",
                                           {storedName, identifiedName}, 9200, NelkoES_Warning);
    } else {
        SetSubClass(identified.get());
    }
    Intf<ITNInstrumentSubClass> sub = TNSubClass();
    Intf<ITNPicProcessor> pic = sub ? sub->CreatePicProcessor(this) : nullptr;
    // No PIC means an early return without an error. DoConnect then fails in UpdateLidOpenStatus,
    // because RequireTemp finds no processor.
    if (!pic) return;
    // Set before the PIC is used, since RequireTemp and Disconnect_FinalizeInstrument reach it
    // through GetPic.
    SetPic(pic.get());
    try {
        // The monitor is running before the first reset. From here on a failure has to pass
        // through Disconnect_FinalizeInstrument, which stops the thread.
        InstallPacketMonitor();
        FAcceptAnyProtocolError = false;
        try {
            // A failed first reset does not end the connect; whether the PIC answers is settled by
            // StartUp below.
            pic->Reset();
        } catch (...) {
            TNSilentException(std::current_exception());
        }
        FIsInitializing = true;
        // Clears the flag on each way out of the block. Unwinding destroys the object before a
        // handler runs, so FIsInitializing is already false when the catch below takes the
        // instrument down.
        struct TInitEnd {
            std::atomic<bool>& Flag;
            ~TInitEnd() { Flag = false; }
        } initEnd{FIsInitializing};
        Intf<ITNErrorTransaction> transaction = CreateErrorTransaction(this, etrRaise, etrRaise, etrSilent, ethAll, true);
        try {
            try {
                pic->StartUp(!DebugUseQuickConnect.load());
                SetInstrumentVersion(Rtl::As<BaseModel::IEMNamedObject>(TEMInstrument::GetSubClass())->GetName());
                std::uint32_t meter = 0, photometer = 0;
                RequireTemp()->ReadSerialNumbers(meter, photometer);
                FMeterSerialNumber = meter;
                FPhotoMeterSerialNumber = photometer;
                // The id comes from the meter's serial number alone: meter 1234 gives "TN_1234".
                // An object without an id adopts it at its first connect; later another id is an
                // error, so that one object does not mix the data of two devices.
                // DoVerifyCorrectInstrument builds the same text, so both must change together.
                const std::string id = "TN_" + std::to_string(meter);
                const std::string storedId = GetId();
                if (storedId.empty())
                    SetId(id);
                else if (storedId != id)
                    throw EInstrumentIDMismatch(
                        NelkoFmt,
                        "Attempted to connect object %s to a different instrument (%s) on port %s. \r\nPlease choose "
                        "the correct instrument object in the software, connect to  a different instrument/port, or "
                        "create a new instrument object if this is a new instrument (hasn't been connected before)!",
                        {storedId, id, GetIOPortName()}, 0, NelkoES_Info);
            } catch (...) {
                // Covers a failed StartUp as well as a wrong serial number. The PIC is reset while
                // the transaction is still open, and a failing reset does not replace the first
                // error.
                try {
                    pic->Reset();
                } catch (...) {
                    TNSilentException(std::current_exception());
                }
                throw;
            }
        } catch (...) {
            try {
                transaction->Commit(false);
            } catch (...) {
            }
            throw;
        }
        transaction->Commit(true);
    } catch (...) {
        try {
            // Stops the monitor thread, finalizes the PIC and lets it go. A failure here is passed
            // to TNSilentException so that the connect error reaches the caller.
            Disconnect_FinalizeInstrument(false);
        } catch (...) {
            TNSilentException(std::current_exception());
        }
        throw;
    }
}

// The reference is stored before the thread is resumed, so a thread that ends quickly still has an
// owner and StopPacketMonitor can find it.
void TTNInstrument::InstallPacketMonitor() {
    auto* thread = Rtl::New<TPacketMonitorThread>(static_cast<ITNInstrument*>(this));
    FPacketMonitor = Intf<IPacketMonitorThread>(static_cast<IPacketMonitorThread*>(thread));
    thread->Resume();
}

void TTNInstrument::StopPacketMonitor() {
    // The local reference keeps the thread object alive until the wait is over. The order counts:
    // ask it to end, wait, then release. Called from the monitor thread itself, this would wait
    // for itself.
    Intf<IPacketMonitorThread> monitor = FPacketMonitor;
    if (!monitor) return;
    if (!monitor->GetTerminated()) monitor->Terminate();
    monitor->WaitFor();
    FPacketMonitor = nullptr;
}

// ---- Disconnecting

void TTNInstrument::DoDisconnect(bool aForce) {
    // Keeps the first failure while the later stages still run, and throws it at the end. A caller
    // may therefore get an exception although the port has been released.
    std::exception_ptr first;
    try {
        Disconnect_FinalizeInstrument(aForce);
    } catch (const EInstrument& e) {
        // A refused disconnect leaves the connection as it is.
        if (e.ErrorNo() == 9203) throw;
        first = std::current_exception();
    } catch (...) {
        first = std::current_exception();
    }
    try {
        Disconnect_FinalizeObjects();
    } catch (...) {
        if (!first) first = std::current_exception();
    }
    try {
        Disconnect_ClosePorts();
    } catch (...) {
        if (!first) first = std::current_exception();
    }
    // Reached after failed stages too, so the base also completes its part of the disconnect. Only
    // a refusal with error 9203 leaves before this point.
    TEMInstrument::DoDisconnect(aForce);
    if (first) std::rethrow_exception(first);
}

void TTNInstrument::Disconnect(bool aForce) {
    // The state is read before the base's Disconnect, which may change it. FDisconnectingActive
    // carries the answer on, so Disconnect_FinalizeInstrument still knows that an activity has to
    // be aborted.
    const bool active = GetState() == isActive;
    if (active && !aForce)
        throw EInstrument("Can only disconnect the instrument while it's not active!", 9203, NelkoES_Warning);
    FDisconnectingActive = active;
    try {
        TEMInstrument::Disconnect(aForce);
    } catch (...) {
        // Put back on failure as well; otherwise a later disconnect without force would be refused
        // though nothing is active.
        FDisconnectingActive = false;
        throw;
    }
    FDisconnectingActive = false;
}

void TTNInstrument::Disconnect_FinalizeInstrument(bool aForce) {
    if (GetState() == isActive || FDisconnectingActive) {
        // Without force an active instrument is refused before anything has been stopped.
        // DoDisconnect recognises the number 9203 and passes the exception on.
        if (!aForce)
            throw EInstrument("Can only disconnect the instrument while it's not active!", 9203, NelkoES_Warning);
        Intf<IInstrActivity> activity = GetCurrentActivity();
        // An activity that is already aborted is not asked a second time.
        if (activity && !activity->GetAborted()) {
            // A failed abort does not hold up the disconnect: port errors are dropped, others go
            // to TNSilentException.
            try {
                Intf<ITNErrorTransaction> transaction =
                    CreateErrorTransaction(this, etrRaise, etrRaise, etrSilent, ethAll, true);
                try {
                    activity->InitiateAbort();
                } catch (...) {
                    transaction->Commit(false);
                    throw;
                }
                transaction->Commit(true);
            } catch (const EIOPort&) {
            } catch (...) {
                TNSilentException(std::current_exception());
            }
        }
    }
    // Stands before the test for a PIC, so the thread ends even if there is none, and before the
    // reset, so it no longer runs while the PIC is taken down.
    StopPacketMonitor();
    Intf<ITNPicProcessor> pic = GetPic();
    if (!pic) return;
    // A reset that fails on a dead line still lets the PIC, its processors and the port go: the next connect
    // would otherwise find its port open.
    std::exception_ptr resetFailure;
    try {
        pic->Reset();
    } catch (...) {
        resetFailure = std::current_exception();
    }
    try {
        pic->Finalize();
    } catch (...) {
        // The first failure is kept: if both Reset and Finalize throw, only the one from Reset is
        // passed on.
        if (!resetFailure) resetFailure = std::current_exception();
    }
    SetPic(nullptr);
    // Comes after the PIC has been released, and the failure is not thrown, so DoDisconnect goes
    // on to the objects and the port.
    if (resetFailure) TNSilentException(resetFailure);
}

void TTNInstrument::Disconnect_FinalizeObjects() {
    Intf<ICmdEnvImpl> env = Rtl::Supports<ICmdEnvImpl>(FCmdEnv);
    // Connect_InitObjects can fail before the environment was told of the port, so its protocol
    // message handler is asked for first.
    if (env && env->GetProtocolMsgHandler()) env->IOPortDisconnecting(this);
    {
        // Other threads may fetch the dispatch through GetProtocolDispatch. Those that already
        // hold a reference keep the object alive.
        std::lock_guard<std::mutex> lock(FPicLock);
        FProtocolDispatch = nullptr;
    }
    if (FGarbageHandler) {
        // The event is emptied before the handler is removed, so bytes that arrive in between no
        // longer reach this object. All this needs the port, and so has to run before
        // Disconnect_ClosePorts lets it go.
        FGarbageHandler->SetOnFoundTarget(TOnFoundTargetEvent());
        if (Intf<IIOPort> port = GetIOPort()) port->UninstallMessageHandler(FGarbageHandler.get());
    }
    FGarbageHandler = nullptr;
}

void TTNInstrument::Disconnect_ClosePorts() {
    Intf<IIOPort> port = GetIOPort();
    try {
        if (port && port->GetIsOpen()) port->Close();
    } catch (...) {
        // The port is let go even if closing it fails, so the instrument does not hang on to a
        // port it cannot use. SetIOPort(nullptr) also removes the open event and tells the command
        // environment.
        SetIOPort(nullptr);
        throw;
    }
    SetIOPort(nullptr);
}

// Reads the serial number from the device and compares the id made from it with the stored one.
// False also means that there is no temperature processor; the photometer's number is read but
// plays no part.
bool TTNInstrument::DoVerifyCorrectInstrument() {
    Intf<ITNTempProcessor> temp = GetTemp();
    if (!temp) return false;
    std::uint32_t meter = 0, photometer = 0;
    temp->ReadSerialNumbers(meter, photometer);
    return "TN_" + std::to_string(meter) == GetId();
}

bool TTNInstrument::HasHeartbeat() {
    Intf<ITNPicProcessor> pic = GetPic();
    if (!pic) return false;
    // An active processor answers for itself. With none active, switching to the step processor
    // serves as the test, so a successful call has the side effect of that switch.
    if (Intf<ITNBaseDallasProcessor> active = pic->GetActiveProcessor()) return active->HasHeartbeat();
    try {
        pic->EnableStep(0);
        return true;
    } catch (const EProcessorSwitchFailed&) {
        // Just a failed switch counts as no heartbeat; other exceptions go on to the caller.
        return false;
    }
}

void TTNInstrument::UnableToCommunicate() {
    TEMInstrument::UnableToCommunicate();
    FCommunicationFailed = true;
}

// ---- The PIC and the processors

Intf<ITNPicProcessor> TTNInstrument::GetPic() {
    // Returns a counted reference taken under the lock. The caller can go on using the PIC even if
    // another thread disconnects and clears the field.
    std::lock_guard<std::mutex> lock(FPicLock);
    return FPic;
}

void TTNInstrument::SetPic(ITNPicProcessor* aValue) {
    std::lock_guard<std::mutex> lock(FPicLock);
    if (aValue != FPic.get()) FPic = aValue;
}

Intf<ITNProtocolDispatch> TTNInstrument::GetProtocolDispatch() {
    std::lock_guard<std::mutex> lock(FPicLock);
    return FProtocolDispatch;
}

// Null while not connected. RequireStep is the variant for calls that cannot do without the
// processor.
Intf<ITNStepProcessor> TTNInstrument::GetStep() {
    Intf<ITNPicProcessor> pic = GetPic();
    return pic ? pic->GetStep() : nullptr;
}

Intf<ITNTempProcessor> TTNInstrument::GetTemp() {
    Intf<ITNPicProcessor> pic = GetPic();
    return pic ? pic->GetTemp() : nullptr;
}

// Gives a usable step processor or throws error 9000, so the methods that pass calls on need no
// null test of their own.
Intf<ITNStepProcessor> TTNInstrument::RequireStep() {
    Intf<ITNStepProcessor> step = GetStep();
    if (!step) throw ENoInstrumentConnection("The instrument is not connected!", 9000, NelkoES_Warning);
    return step;
}

Intf<ITNTempProcessor> TTNInstrument::RequireTemp() {
    Intf<ITNTempProcessor> temp = GetTemp();
    if (!temp) throw ENoInstrumentConnection("The instrument is not connected!", 9000, NelkoES_Warning);
    return temp;
}

// The kind of activity is given only while the instrument is active; an activity that does not
// support ITNActivity counts as tatNone too.
TTNActivityType TTNInstrument::GetActivityType() {
    if (GetState() != isActive) return tatNone;
    if (auto activity = Rtl::Supports<ITNActivity>(GetCurrentActivity())) return activity->GetActivityType();
    return tatNone;
}

// Null if there is no sample container or it is not a carousel.
Intf<ITNCarousel> TTNInstrument::GetCarousel() { return Rtl::Supports<ITNCarousel>(GetSampleContainer()); }

bool TTNInstrument::GetHasLidLock() {
    Intf<ITNInstrumentSubClass> sub = TNSubClass();
    return sub && sub->GetHasLidLock();
}

bool TTNInstrument::GetMoveCarouselConstantly() {
    // Reading also writes the effective value back, so a later SaveToStream stores what the
    // sub-class allows. No change is reported here, unlike in the setter.
    FMoveCarouselConstantly = EffectiveMoveCarousel(TNSubClass().get(), FMoveCarouselConstantly);
    return FMoveCarouselConstantly;
}

void TTNInstrument::SetMoveCarouselConstantly(bool aValue) {
    // An unchanged value is not reported, so the object is not marked as modified for nothing.
    if (aValue == FMoveCarouselConstantly) return;
    FMoveCarouselConstantly = aValue;
    Modified(AsEMRoot(), "MoveCarouselConstantly", BaseModel::mtUpdate);
}

bool TTNInstrument::GetLidIsLocked() {
    Intf<ITNTempProcessor> temp = GetTemp();
    // False while not connected as well, so it does not prove that the lid is unlocked.
    // GetLidIsOpen follows the same rule.
    return temp && temp->GetLidIsLocked();
}

bool TTNInstrument::GetLidIsOpen() {
    Intf<ITNTempProcessor> temp = GetTemp();
    return temp && temp->GetLidIsOpen();
}

std::int32_t TTNInstrument::CalcSampleNumber(std::int32_t aPosition) { return RequireStep()->CalcSampleNumber(aPosition); }
void TTNInstrument::SetCalibrationMode(bool aOn) { RequireStep()->SetCalibrationMode(aOn); }
void TTNInstrument::SetCapillarySize(TTNCapillarySize aSize) { RequireTemp()->SetCapillarySize(aSize); }
void TTNInstrument::Add10MoreCycles() { RequireStep()->Add10MoreCycles(); }
void TTNInstrument::StartRun() { RequireStep()->StartRun(); }
void TTNInstrument::UpdateLidOpenStatus() { RequireTemp()->UpdateLidOpenStatus(); }
void TTNInstrument::NotifyLidIsLocked(bool aLocked) { RequireTemp()->NotifyLidIsLocked(aLocked); }

void TTNInstrument::NotifyLidIsOpen(bool aOpen) {
    // Ignored while not connected, whereas NotifyLidIsLocked throws error 9000 in that case.
    if (Intf<ITNTempProcessor> temp = GetTemp()) temp->NotifyLidIsOpen(aOpen);
}

void TTNInstrument::LoadRunProtocol(ITNRunProgramList* aPrograms) {
    // The programs go to the PIC as a whole and not to one processor, so the connection is tested
    // here by hand.
    Intf<ITNPicProcessor> pic = GetPic();
    if (!pic) throw ENoInstrumentConnection("The instrument is not connected!", 9000, NelkoES_Warning);
    pic->LoadRunProtocol(aPrograms);
}

TPhotometerSetting TTNInstrument::SetPhotometerParameters(const std::vector<std::int32_t>& aValues,
                                                          TPhotoMeterParamType aKind) {
    return RequireStep()->SetPhotometerParameters(aValues, aKind);
}

void TTNInstrument::AfterRTF() {
    // After a loss of communication the unlock command could not get through, so it is left out;
    // the lid then stays as it is.
    if (!FCommunicationFailed) RequireTemp()->UnlockLid();
}

void TTNInstrument::QueryStatistics() {
    // After a loss of communication the last known counts stay in place. Otherwise the numbers
    // read from the device replace the stored ones.
    if (FCommunicationFailed) return;
    std::int32_t runs = 0;
    std::uint32_t measurements = 0;
    RequireStep()->QueryStatistics(runs, measurements);
    SetRunCount(runs);
    SetMeasurementCount(measurements);
}

Intf<IEMOperationLogItem> TTNInstrument::ActiveLogItem() {
    // Null unless a log is being written. This keeps counts and traffic outside a run out of the
    // log.
    if (!OperationLogIsActive()) return nullptr;
    Intf<IEMOperationLog> log = TEMInstrument::GetOperationLog();
    return log ? log->GetActiveLog() : nullptr;
}

void TTNInstrument::SetMeasurementCount(std::uint64_t aValue) {
    // The field keeps the full 64 bits, while the log item gets the low 32: 4294967297 reaches it
    // as 1. Unlike SetRunCount, an equal value is passed on again.
    FMeasurementCount = aValue;
    if (auto item = Rtl::Supports<ITNOperationLogItem>(ActiveLogItem()))
        dynamic_cast<TTNOperationLogItem*>(Rtl::As<BaseModel::IEMRoot>(item)->GetObject())
            ->SetMeasurementCount(static_cast<std::int32_t>(aValue & 0xFFFFFFFFu));
}

void TTNInstrument::SetRunCount(std::int32_t aValue) {
    // An equal count does not reach the log item. RunStarting therefore hands the current count to
    // a new item itself.
    if (aValue == FRunCount) return;
    FRunCount = aValue;
    if (auto item = Rtl::Supports<ITNOperationLogItem>(ActiveLogItem()))
        dynamic_cast<TTNOperationLogItem*>(Rtl::As<BaseModel::IEMRoot>(item)->GetObject())->SetRunCount(aValue);
}

void TTNInstrument::SetPhotometerUnusable(bool aValue) {
    if (aValue == FPhotometerUnusable) return;
    FPhotometerUnusable = aValue;
    // Reports the change under the name that SaveToStream uses, as the flag must survive the
    // session to block later connects.
    Modified(AsEMRoot(), "PM_Unusable", BaseModel::mtUpdate);
}

// ---- Errors

void TTNInstrument::LogError(std::int32_t aError) {
    if (Intf<ITNInstrumentErrorLog> log = TNErrorLog()) log->Log(aError, BaseRuntime::NelkoNow(), std::string());
}

// A corrupt protocol is logged as 1003, one that carries an error under its own code; other
// qualities leave no entry. The time is that of the protocol, not of the logging.
void TTNInstrument::HandleProtocolError(ITNReturnProtocol* aProtocol) {
    Intf<ITNInstrumentErrorLog> log = TNErrorLog();
    if (!log) return;
    switch (aProtocol->GetQuality()) {
    case pqCorrupt: log->Log(1003, aProtocol->GetTimestamp(), std::string()); break;
    case pqError: log->Log(aProtocol->GetErrorCode(), aProtocol->GetTimestamp(), std::string()); break;
    default: break;
    }
}

void TTNInstrument::HandleProtocolError(std::int32_t aError, double aDateTime) {
    if (Intf<ITNInstrumentErrorLog> log = TNErrorLog()) log->Log(aError, aDateTime, std::string());
}

Intf<ITNInstrumentError> TTNInstrument::RetrieveError(TProcType aProcType) {
    Intf<ITNBaseDallasProcessor> proc;
    if (aProcType == ptSTEP)
        proc = GetStep();
    else if (aProcType == ptTEMP)
        proc = GetTemp();
    // Processor types other than step and temperature end here with null, as does a missing
    // connection.
    if (!proc) return nullptr;
    // The device is asked before the handler is looked up, so the error is read even if no object
    // can be made from it. Null can therefore also mean that the sub-class has no handler.
    const std::int32_t number = proc->ReadError();
    Intf<ITNInstrumentSubClass> sub = TNSubClass();
    Intf<ITNErrorHandler> handler = sub ? sub->GetErrorHandler() : nullptr;
    return handler ? handler->CreateErrorObject(number, nullptr) : nullptr;
}

// Hands the sub-class's error handler to the protocol reader and to the error log. Passing null
// picks the command environment's own reader, as SubClassChanged and ErrorLogAssigned do. Without
// a sub-class both receive null, which takes a former handler away.
void TTNInstrument::ProvideErrorHandler(ITNProtocolMsgHandler* aHandler) {
    Intf<ITNInstrumentSubClass> sub = TNSubClass();
    Intf<ITNErrorHandler> handler = sub ? sub->GetErrorHandler() : nullptr;
    Intf<ITNProtocolMsgHandler> reader = aHandler;
    if (!reader)
        if (auto env = Rtl::Supports<ICmdEnvImpl>(FCmdEnv)) reader = env->GetProtocolMsgHandler();
    if (reader) reader->SetErrorHandler(handler.get());
    Intf<ITNInstrumentErrorLog> log;
    {
        // The pointer is copied under its own small lock, which is released before the write lock
        // is taken. The two are not held together, so they cannot block each other here.
        std::lock_guard<std::mutex> guard(FErrorLogLock);
        log = FAssignedErrorLog;
    }
    TLockWrite lock(GetLock());
    if (log) log->SetErrorHandler(handler.get());
}

void TTNInstrument::SubClassChanged(IEMInstrumentSubClass* aOld) {
    TEMInstrument::SubClassChanged(aOld);
    // A new sub-class brings its own default for the carousel and replaces the user's setting.
    // Without a sub-class the setting stays.
    if (Intf<ITNInstrumentSubClass> sub = TNSubClass()) SetMoveCarouselConstantly(sub->GetDefMoveCarousel());
    ProvideErrorHandler(nullptr);
}

void TTNInstrument::ErrorLogAssigned(bool aLoaded) {
    TEMInstrument::ErrorLogAssigned(aLoaded);
    Intf<ITNInstrumentErrorLog> log = TNErrorLog();
    {
        // ProvideErrorHandler reads this field, so it has to be set first. The log is asked for
        // its error information only after it has been given the handler.
        std::lock_guard<std::mutex> guard(FErrorLogLock);
        FAssignedErrorLog = log;
    }
    ProvideErrorHandler(nullptr);
    if (log) log->ProvideErrorHandlerInfo();
}

// ---- Traffic of a run

void TTNInstrument::HandleCommandSend(IIOPortCommand* aCommand) {
    Intf<IEMOperationLogItem> active = ActiveLogItem();
    // The first byte is read further down, so an empty command must leave here.
    if (!active || !aCommand || aCommand->GetDataSize() == 0) return;
    auto* item = dynamic_cast<TTNOperationLogItem*>(active.get());
    if (!item) return;
    TIOCommandData data = aCommand->GetCommandData();
    if (data && PhotometerCmdMgr().IsCommand(*data)) {
        // The photometer's text command is logged by its code; one "CommItems" insert report per item.
        const bool wasModified = Rtl::As<BaseModel::IEMRoot>(active)->GetIsModified();
        const std::string text(data->begin(), data->end());
        item->GetTNCommLog()->Add(csComputer, aCommand->GetTickCount(), aCommand->GetTimestamp(), ptPHOTOMETER,
                                  static_cast<std::uint8_t>(PhotometerCmdMgr().CommandCode(text)), data);
        if (wasModified) item->Modified(AsEMRoot(), "CommItems", BaseModel::mtInsert);
        return;
    }
    const std::uint8_t first = aCommand->GetData()[0];
    // Switch commands are meant for the PIC itself, whichever processor is active, and are logged
    // under it.
    if (IsSwitchCommand(first)) {
        item->Log(ptPIC, aCommand);
        return;
    }
    TProcType proc = ptPIC;
    // Other bytes belong to the processor that is switched on at this moment. Without a PIC the
    // entry stays under ptPIC.
    if (Intf<ITNPicProcessor> pic = GetPic()) proc = pic->GetActiveProc();
    item->Log(proc, aCommand);
}

void TTNInstrument::HandleProtocolSend(ITNSendProtocol* aProtocol) {
    Intf<IEMOperationLogItem> active = ActiveLogItem();
    if (!active) return;
    if (auto* item = dynamic_cast<TTNOperationLogItem*>(active.get()))
        item->Log(aProtocol);
}

void TTNInstrument::HandleProtocolReceived(ITNReturnProtocol* aProtocol) {
    Intf<IEMOperationLogItem> active = ActiveLogItem();
    if (!active) return;
    if (auto* item = dynamic_cast<TTNOperationLogItem*>(active.get()))
        item->Log(aProtocol);
}

void TTNInstrument::HandleGarbage(IWaitMessageHandler* aHandler) {
    // Only a character handler can give the stray byte; other kinds of handler are ignored.
    auto handler = Rtl::Supports<ICharMessageHandler>(Intf<IWaitMessageHandler>(aHandler));
    if (!handler) return;
    HandleIOPortGarbage(this, handler->GetReturnByte(), BaseRuntime::NelkoNow());
}

void TTNInstrument::RunStarting(Rtl::IInterface* run) {
    TEMInstrument::RunStarting(run);
    // The run cannot be logged without a TTNOperationLog, so its absence stops the start instead
    // of leaving a run without a record.
    auto* log = dynamic_cast<TTNOperationLog*>(
        Rtl::As<BaseModel::IEMRoot>(TEMInstrument::GetOperationLog())->GetObject());
    if (!log) throw Rtl::EAssertionFailed("Instrument did not have an assigned OperationLog property!");
    Intf<BaseStore::ISecurityMgr> security = Rtl::Supports<BaseStore::ISecurityMgr>(GetPersistenceMgr());
    if (!security)
        throw Rtl::EAssertionFailed("Instrument did not have an assigned PersistenceMgr (or PersistenceMgr did not "
                                    "support ISecurityMgr)!");
    std::string user = "n/a";
    if (auto active = security->GetActiveUser()) user = Rtl::As<BaseModel::IEMNamedObject>(active)->GetName();
    TTimingData timing;
    // Clock time and counter are read one right after the other, so that both mark the same
    // moment.
    timing.StartTime = BaseRuntime::NelkoNow();
    timing.Counter = PerformanceCounter();
    // Both stay empty if the run has no protocol or the protocol no experiment; the log item is
    // made all the same.
    std::string experimentName, experimentId;
    if (auto emRun = Rtl::Supports<IEMRun>(Intf<Rtl::IInterface>(run)))
        if (auto protocol = Rtl::Supports<IEMRunProtocol>(emRun->GetProtocol()))
            if (Rtl::IInterface* experiment = protocol->GetExperiment()) {
                if (auto named = Rtl::Supports<BaseModel::IEMNamedObject>(Intf<Rtl::IInterface>(experiment)))
                    experimentName = named->GetName();
                if (auto stored = Rtl::Supports<BaseModel::IEMPersistent>(Intf<Rtl::IInterface>(experiment)))
                    experimentId = stored->GetUID();
            }
    Intf<ITNCarousel> carousel = GetCarousel();
    auto container = GetSampleContainer();
    const std::int32_t samples = container ? container->GetSampleCount() : 0;
    (void)carousel;
    Intf<TTNOperationLogItem> item = log->CreateLogItem(experimentName, user, samples, experimentId, timing);
    // A new item needs the counts at once, because SetRunCount passes on only changes. The
    // measurement count is cut to 32 bits as in SetMeasurementCount.
    item->SetMeasurementCount(static_cast<std::int32_t>(FMeasurementCount.load() & 0xFFFFFFFFu));
    item->SetRunCount(FRunCount);
}

// ---- Photometer

void TTNInstrument::UpdatePhotometerSignalStrengths(bool aSignalReduction) {
    // Sends one of two fixed sets of values, depending on the signal reduction. Each of the three
    // known failures has its own log number and is then thrown on to the caller.
    Intf<ITNStepProcessor> step = RequireStep();
    try {
        if (aSignalReduction)
            step->SetPhotometerSignalStrengths("470", "X1500", "X1500", "X1500");
        else
            step->SetPhotometerSignalStrengths("1080", "X0D00", "X0D00", "X0D00");
    } catch (const EPhotometerMsgRegister&) {
        // Only this failure marks the photometer as unusable. The mark is stored and makes
        // DoConnect refuse from then on; gain and LED errors are just logged.
        SetPhotometerUnusable(true);
        LogError(1005);
        throw;
    } catch (const EPhotometerGain&) {
        LogError(1006);
        throw;
    } catch (const EPhotometerLED&) {
        LogError(1007);
        throw;
    }
}

bool TTNInstrument::UpdateLastCalibrationDate() {
    Intf<ITNStepProcessor> step = RequireStep();
    bool changed = false;
    // The photometer's data are read in transparent mode. It has to be left again on each way out,
    // which is why both handlers and the normal end switch it off.
    step->SetTransparentMode(true);
    try {
        // The pause of 1500 ms lies between the switch to transparent mode and the first read.
        Sleep(TNClock::Ms(1500));
        struct TField {
            std::string (ITNStepProcessor::*Read)();
            std::string TTNInstrument::*Stored;
        };
        static const TField Fields[] = {
            {&ITNStepProcessor::GetDrawingNumberOfOptic, &TTNInstrument::FPM_DrawingNumberofOptic},
            {&ITNStepProcessor::GetPhotometerSerialNumber, &TTNInstrument::FPM_FirmwareVersion},
            {&ITNStepProcessor::GetPhotometerOpticSerialNumber, &TTNInstrument::FPM_OpticSerialNumber},
            {&ITNStepProcessor::GetPhotometerFinalCheckDate, &TTNInstrument::FPM_FinalCheckDate},
            {&ITNStepProcessor::GetPhotometerServiceDate, &TTNInstrument::FPM_ServiceDate}};
        for (const TField& field : Fields) {
            const std::string value = ((*step).*(field.Read))();
            // The comparison ignores case, so a value that differs only in upper and lower case is
            // no change.
            if (!Rtl::SameText(value, this->*(field.Stored))) {
                this->*(field.Stored) = value;
                changed = true;
                // One difference is enough to move the date, so the loop ends here; the fields
                // after it are neither read nor stored in this call.
                break;
            }
        }
        // Records when the change was noticed, not a date read from the device. Equal values leave
        // the old date.
        if (changed) SetLastCalibrationDate(BaseRuntime::NelkoNow());
    } catch (const EPhotometerMsgRegister&) {
        LogError(1005);
        // A failure to leave the mode is swallowed so that the read error goes on to the caller.
        // At the normal end such a failure is thrown.
        try {
            step->SetTransparentMode(false);
        } catch (...) {
        }
        throw;
    } catch (...) {
        try {
            step->SetTransparentMode(false);
        } catch (...) {
        }
        throw;
    }
    step->SetTransparentMode(false);
    return changed;
}

// ---- Activities run on the caller's thread

void TTNInstrument::AdjustTemperature(double aTarget, bool aReceiveReturns) {
    auto* object = Rtl::New<TAdjustTempActivity>(static_cast<IEMInstrument*>(this));
    // This reference owns the activity and keeps it alive until Execute has returned.
    Intf<IAdjustTempActivity> activity(static_cast<IAdjustTempActivity*>(object));
    activity->SetTargetTemp(aTarget);
    activity->SetReceiveReturnProtocols(aReceiveReturns);
    // The adjustment is a step within other work: it leaves the lid as it is and does not take the
    // place of the main activity.
    activity->SetAtEndUnlockLid(false);
    activity->SetRunAsMainActivity(false);
    activity->Execute();
}

namespace {
// A seek of the instrument's own: no LED update, the LED left on, no lid unlock, the sub-class's LED values.
void PrepareSeek(ISeekSamplesActivity* aSeek, bool aUseThreshold) {
    aSeek->SetUseThreshold(aUseThreshold);
    aSeek->SetUpdateLED(false);
    aSeek->SetTurnOffLED(false);
    aSeek->SetAtEndUnlockLid(false);
    aSeek->SetRunAsMainActivity(false);
}
} // namespace

// Seeks with a given count and returns when Execute is done. The threshold is the one shared
// setting left to the caller; PrepareSeek fixes the rest.
void TTNInstrument::CrossSeek(std::int32_t aCount, bool aUseThreshold) {
    auto* object = Rtl::New<TCrossSeekActivity>(static_cast<IEMInstrument*>(this));
    Intf<ICrossSeekActivity> seek(static_cast<ICrossSeekActivity*>(object));
    seek->SetSeekCount(aCount);
    PrepareSeek(seek.get(), aUseThreshold);
    seek->Execute();
}

void TTNInstrument::SingleSeek(std::int32_t aSampleNo, bool aUseThreshold) {
    auto* object = Rtl::New<TSingleSeekActivity>(static_cast<IEMInstrument*>(this));
    Intf<ISingleSeekActivity> seek(static_cast<ISingleSeekActivity*>(object));
    // The target is a sample number, where CrossSeek takes a count; otherwise both seeks are set
    // up alike.
    seek->SetSampleNo(aSampleNo);
    PrepareSeek(seek.get(), aUseThreshold);
    seek->Execute();
}

// ---- Self test

void TTNInstrument::SelfTest() {
    // The check relies on the last known lid state and also passes while not connected, since
    // GetLidIsOpen is false then.
    if (GetLidIsOpen()) throw ELidIsOpen("self-test");
    Intf<ITNActivity> step(static_cast<ITNActivity*>(Rtl::New<TStepSelfTestActivity>(static_cast<IEMInstrument*>(this))));
    // The step test runs first and on the caller's thread; if it throws, the temperature test is
    // not started.
    step->Execute();
    Intf<ITNActivity> temp(static_cast<ITNActivity*>(Rtl::New<TTempSelfTestActivity>(static_cast<IEMInstrument*>(this))));
    temp->Execute();
}

// ---- Registration

namespace {
// These objects do their work in their constructors when the program or library is loaded, so the
// classes are registered before normal code runs.
const Rtl::TClassRegistrar RegisterInstrument(TTNInstrument::StaticClass());
const Rtl::TClassRegistrar RegisterReport(TTNExpInstrumentReport::StaticClass());
// Ties the stored class names to a title, a group and a class. The closing pair links the name
// ExpInstrReport to the entry TNExpInstrReport above, so the two spellings must stay in step.
const BaseModel::TModelClassIdsRegistrar InstrumentClassIds(
    {{"TNInstrument", "Thermion Instrument", "Instrument", &TTNInstrument::StaticClass()},
     {"TTNOperationLog", "Thermion Instrument Operation Log", "InstrumentLog", &TTNOperationLog::StaticClass()},
     {"TNExpInstrReport", "Instrument-Experiment-Report (also called System Query Data)", "Other",
      &TTNExpInstrumentReport::StaticClass()}},
    {{"ExpInstrReport", "TNExpInstrReport"}});
} // namespace

} // namespace TNModel
