// The plate instrument entity: its own fields and stream form, its device (made with the instrument and wired to
// its handlers), the refresh of identity, filters, block type and lamp counters at each connection, the logging of
// packets and controller errors, and the device's operations under the instrument's interface.

#include "instrument/plate/impVKTInstrument.h"

#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/uNelkoSystem.h"
#include "instrument/anyport/impIOPortClasses.h"
#include "instrument/plate/impVKTPort.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/intZDUser.h"
#include "platform/rtl/InterfaceList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/DateTimeFormat.h"
#include "foundation/framework/config/intConfiguration.h"

#include <cstdio>

using namespace BaseRuntime;
using namespace BaseModel;
using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;

namespace VKTModel::impVKTInstrument {

// Inside the namespace, so that the files compiled after this one in a batch do not see the link's and the
// device's names beside the model's.
using namespace DeviceModel::intXRL;
using namespace VKTModel::intVKTDevice;

namespace {

Intf<IEMExpModelService> EntityModel() { return intDUDuvModelSvc::ExpModel(); }

// Cuts blanks, tabs and line ends from both ends and leaves those inside alone. A text of nothing
// else gives an empty string; that case returns early because substr must not be called with npos
// as its start.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The pattern must hold exactly two %d conversions, filled in the order a, b. snprintf cuts the
// result at 255 characters and still terminates it, so a longer pattern gives a shortened text and
// no overrun.
std::string LampText(const char* pattern, std::int32_t a, std::int32_t b) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, pattern, a, b);
    return buffer;
}

// Nil when the framework is not installed or has no event log, so callers test the result before
// they add to it. NelkoInstalled is asked before Nelko itself is touched.
Intf<INelkoEventLog> EventLog() {
    if (!NelkoInstalled()) return nullptr;
    Intf<INelko> nelko = Nelko();
    return nelko ? nelko->GetEventLog() : nullptr;
}

} // namespace

const Rtl::TPropertyTable& TVKTInstrument::PublishedProperties() {
    using P = TVKTInstrument;
    // Built at the first call and shared by all instruments from then on; the lambdas get the
    // object as an argument and capture nothing. Writes go through the setters, so a change made
    // by property name is announced like any other. Device and AppVersion are asked of the device
    // at each read.
    static const Rtl::TPropertyTable table =
        Rtl::TPropertyTableBuilder<P>()
            .ReadOnly("ActiveOpLog", [](P& o) { return Intf<IInterface>(o.GetActiveOpLog()); })
            .Property("BlockCyclerID", [](P& o) { return o.GetBlockCyclerID(); },
                      [](P& o, std::string v) { o.SetBlockCyclerID(v); })
            .ReadOnly("BlockType", [](P& o) { return Intf<IInterface>(o.GetBlockType()); })
            .ReadOnly("Device", [](P& o) { return Intf<IInterface>(o.GetDevice()); })
            .ReadOnly("InstrumentVersionInfo", [](P& o) { return o.GetInstrumentVersionInfo(); })
            .Property("IPAddress", [](P& o) { return o.GetIPAddress(); }, [](P& o, std::string v) { o.SetIPAddress(v); })
            .ReadOnly("LampIntensity", [](P& o) { return o.GetLampIntensity(); })
            .ReadOnly("LampLifetime", [](P& o) { return o.GetLampLifetime(); })
            .Property("PlateSensor", [](P& o) { return o.GetPlateSensor(); },
                      [](P& o, TPlateSensor v) { o.SetPlateSensor(v); })
            .Property("UseBarCode", [](P& o) { return o.GetUseBarCode(); }, [](P& o, bool v) { o.SetUseBarCode(v); })
            .ReadOnly("AppVersion", [](P& o) { return o.GetAppVersion(); })
            .Build();
    return table;
}

// ---- Construction

void TVKTInstrument::AfterConstruction() {
    TXRLInstrument::AfterConstruction();
    FPlateSensor = psWhite;
    FUseBarCode = true;
}

// Makes the device and binds this instrument's handlers to it. The device object is itself the
// controller, so "controller" and "device" below are two views of one object, and GetDevice later
// gets back from one to the other by an interface query.
Intf<IController> TVKTInstrument::InstantiateController() {
    auto* device = Rtl::New<impVKTDevice::TVKTDevice>();
    // The counted reference is taken before the wiring starts, so the new object has an owner
    // while the calls below run.
    Intf<IController> controller(static_cast<IController*>(device));
    controller->SetOnSendingPacket(TPacketMethod::Bind<&TVKTInstrument::HandlePacketSend>(this));
    controller->SetOnHandlingReceivedPacket(TPacketMethod::Bind<&TVKTInstrument::HandlePacketReceived>(this));
    controller->SetOnPacketError(TPacketErrorMethod::Bind<&TVKTInstrument::HandleControllerError>(this));
    controller->SetOnActivityStateChange(
        TActivityStateChangeMethod::Bind<&TVKTInstrument::HandleActivityStateChange>(this));
    device->SetOnCheckRecoverData(TVKTRecoverDataMethod::Bind<&TVKTInstrument::HandleCheckRecoverData>(this));
    // The handlers added from here on are taken out again in UnwireDevice with the same bindings.
    // One added here needs its counterpart there, or the device would keep a binding to an
    // instrument that is gone.
    controller->AddStateChangeHandler(
        TControllerStateChangeMethod::Bind<&TVKTInstrument::HandleControllerStateChange>(this));
    device->AddInstrMsgHandler(TVKTInstrumentMessageMethod::Bind<&TVKTInstrument::HandleInstrumentMsg>(this));
    device->AddStatusMsgHandler(TVKTDeviceMethod::Bind<&TVKTInstrument::HandleStatusMsg>(this));
    device->AddProgressMsgHandler(TVKTProgressMethod::Bind<&TVKTInstrument::HandleProgressMsg>(this));
    // From here on UnwireDevice has work to do; before this point it returns at once.
    FWired = true;
    return controller;
}

void TVKTInstrument::Constructed() {
    TXRLInstrument::Constructed();
    SetSynchronousConnect(false);
    FExtension = Rtl::Supports<IVKTExpModelExtension>(Nelko()->GetServiceManager()->FindService(IVKTExpModelExtension::IID));
    FIPAddress = DefaultInstrumentAddress();
    // DoConnect finds or creates the port by this name, which is the prefix "VKT on " followed by
    // the address.
    SetIOPortName("VKT on " + FIPAddress);
    // This handler is bound here and not in InstantiateController. The controller has to exist by
    // now, because GetDevice is used without a test.
    GetDevice()->SetOnInitializeBlockType(TNotifyStringEvent::Bind<&TVKTInstrument::HandleInitializeBlockType>(this));
    UpdateConfigProperties();
}

// Takes back the state, message, block type and recovery handlers, so that a device which
// something else still holds does not call them on a destroyed instrument. FWired is cleared
// before the work, so a second call returns at once, even when the first one was left by an
// exception.
void TVKTInstrument::UnwireDevice() {
    if (!FWired) return;
    FWired = false;
    Intf<IController> controller = GetController();
    if (!controller) return;
    controller->RemoveStateChangeHandler(
        TControllerStateChangeMethod::Bind<&TVKTInstrument::HandleControllerStateChange>(this));
    if (Intf<IVKTDevice> device = Rtl::Supports<IVKTDevice>(controller)) {
        device->RemoveInstrMsgHandler(TVKTInstrumentMessageMethod::Bind<&TVKTInstrument::HandleInstrumentMsg>(this));
        device->RemoveStatusMsgHandler(TVKTDeviceMethod::Bind<&TVKTInstrument::HandleStatusMsg>(this));
        device->RemoveProgressMsgHandler(TVKTProgressMethod::Bind<&TVKTInstrument::HandleProgressMsg>(this));
        // An empty event empties the slot; these two handlers were set and not added, so there is
        // nothing to remove by binding.
        device->SetOnInitializeBlockType(TNotifyStringEvent());
        device->SetOnCheckRecoverData(TVKTRecoverDataMethod());
    }
}

void TVKTInstrument::BeforeDestruction() {
    // The base step comes first, so the handlers are still attached for whatever the controller
    // reports during it. The unwiring follows while the object is still whole.
    TXRLInstrument::BeforeDestruction();
    UnwireDevice();
}

TVKTInstrument::~TVKTInstrument() {
    try {
        // After a normal BeforeDestruction this call finds FWired false and does nothing. The
        // catch is needed because an exception that leaves a destructor ends the program.
        UnwireDevice();
    } catch (...) {
        // The device goes with the instrument anyway.
    }
}

void TVKTInstrument::Assign(Rtl::TPersistent* source) {
    TXRLInstrument::Assign(source);
    // Written straight to the fields, so no change is announced from here. A source of another
    // class gives only what the base copies.
    if (auto* other = dynamic_cast<TVKTInstrument*>(source)) {
        FBlockCyclerID = other->FBlockCyclerID;
        FBlockSerialNumber = other->FBlockSerialNumber;
        FIPAddress = other->FIPAddress;
        FLampIntensity = other->FLampIntensity;
        FLampLifetime = other->FLampLifetime;
    }
}

// Empties the address instead of putting the default back, and leaves the plate sensor, the
// barcode switch, the lamp thresholds and the recovery callback as they are.
void TVKTInstrument::DoClear(bool notify, bool deep) {
    TXRLInstrument::DoClear(notify, deep);
    FBlockCyclerID.clear();
    FBlockSerialNumber.clear();
    FIPAddress.clear();
    FLampIntensity = 0;
    FLampLifetime = 0;
}

// ---- Stream form

void TVKTInstrument::SaveToStream(IQblStreamWriter* writer, Rtl::TObject* owner) {
    // The base part goes first, then the fields in the order in which LoadFromStream reads them.
    // Keep names and order the same in both when a field is added.
    TXRLInstrument::SaveToStream(writer, owner);
    writer->WriteString(FIPAddress, "IPAddress");
    writer->WriteString(FBlockCyclerID, "BlockCyclerID");
    writer->WriteString(FBlockSerialNumber, "BlockSerialNumber");
    Intf<IVKTBlockType> blockType = GetBlockType();
    // Only the id of the block type is written here, with an empty text for none. At load the id
    // is looked up in the configuration, so the block values follow what is configured at that
    // time.
    writer->WriteString(blockType ? blockType->GetId() : std::string(), "BlockType");
    writer->WriteInteger(FLampIntensity, "LampIntensity");
    writer->WriteInteger(FLampLifetime, "LampLifetime");
    writer->WriteBoolean(FUseBarCode, "UseBarCode");
    writer->WriteEnum(Rtl::TypeInfo<TPlateSensor>(), FPlateSensor, "PlateSensor");
}

void TVKTInstrument::LoadFromStream(IQblStreamReader* reader, Rtl::TObject* owner, std::uint16_t version) {
    // The version is used only by the base. The fields below have a default for each entry
    // instead, and none of them announces a change.
    TXRLInstrument::LoadFromStream(reader, owner, version);
    FIPAddress = reader->ReadString("IPAddress", DefaultInstrumentAddress());
    FBlockCyclerID = reader->ReadString("BlockCyclerID", std::string());
    FBlockSerialNumber = reader->ReadString("BlockSerialNumber", std::string());
    Intf<IVKTBlockType> current = GetBlockType();
    // The id of the present block type serves as the default, so a stream without this entry
    // selects the same type again.
    const std::string blockTypeId = reader->ReadString("BlockType", current ? current->GetId() : std::string());
    FLampIntensity = reader->ReadInteger("LampIntensity", 0);
    FLampLifetime = reader->ReadInteger("LampLifetime", 0);
    // The defaults differ from those of a new instrument: a stream without these two entries gives
    // no barcode use and psUnknown, where construction gives true and psWhite.
    FUseBarCode = reader->ReadBoolean("UseBarCode", false);
    FPlateSensor = static_cast<TPlateSensor>(reader->ReadEnum(Rtl::TypeInfo<TPlateSensor>(), "PlateSensor", psUnknown));
    // The configured values are copied into the block type object the instrument already has, so
    // references to that object stay good. Nothing happens for an empty id, an id that is not
    // configured, or an instrument without a block type.
    if (!blockTypeId.empty())
        if (Intf<IVKTBlockType> configured = LookupBlockType(blockTypeId))
            if (current)
                Rtl::As<IEMRoot>(current)->AssignIntf(Rtl::As<IIntfPersistent>(configured).get());
}

// ---- Owned objects

Intf<IEMContainer> TVKTInstrument::CreateContainer() {
    return Rtl::As<IEMContainer>(EntityModel()->CreateObject("VKTBlockType", AsEMRoot(), std::string()));
}

Intf<IEMSampleContainer> TVKTInstrument::CreateSampleContainer() {
    return Rtl::As<IEMSampleContainer>(EntityModel()->CreateObject(&TVKTTray::StaticClass(), nullptr, std::string()));
}

Intf<IEMOperationLog> TVKTInstrument::CreateOperationLog() {
    return Rtl::As<IEMOperationLog>(EntityModel()->CreateObject(&TVKTOperationLog::StaticClass(), AsEMRoot(), std::string()));
}

Intf<IEMInstrumentErrorLog> TVKTInstrument::InstantiateErrorLog() {
    return Rtl::As<IEMInstrumentErrorLog>(
        EntityModel()->CreateObject(&TVKTInstrumentErrorLog::StaticClass(), AsEMRoot(), std::string()));
}

// ---- Block type

Intf<IVKTBlockType> TVKTInstrument::GetBlockType() { return Rtl::Supports<IVKTBlockType>(GetContainer()); }

// Nil clears the block type. A value that does not support IEMContainer cannot be held as the
// container; it is ignored and the present block type stays.
void TVKTInstrument::SetBlockType(IVKTBlockType* value) {
    Intf<IEMContainer> container = Rtl::Supports<IEMContainer>(Intf<IVKTBlockType>(value));
    if (value && !container) return;
    SetContainer(container.get());
}

// Goes from the extension to its container, to the list and to the id, trying the instrument's own
// model extension before the one found at construction. A gap anywhere gives nil, so the caller
// cannot tell an unknown id from a configuration without block types.
Intf<IVKTBlockType> TVKTInstrument::LookupBlockType(const std::string& aId) {
    Intf<IVKTExpModelExtension> extension = Rtl::Supports<IVKTExpModelExtension>(GetModelExtension());
    if (!extension) extension = FExtension;
    if (!extension) return nullptr;
    Intf<IBlockTypeContainer> container = extension->GetBlockTypeContainer();
    if (!container) return nullptr;
    Intf<IBlockTypeList> list = container->GetBlockTypes();
    return list ? list->ById(aId) : nullptr;
}

void TVKTInstrument::UpdateBlockType() {
    Intf<IBlockType> record = GetDevice()->GetBlockType();
    // No record and a record with an empty id both mean that the device knows no block, and the
    // instrument then has no block type.
    if (!record || record->GetId().empty()) {
        SetBlockType(nullptr);
        return;
    }
    // An id that is not configured comes back as nil, which clears the block type; the type of an
    // earlier connection does not stay behind.
    SetBlockType(LookupBlockType(record->GetId()).get());
}

// Called by the device with a block id, to have its own block record filled from the configured
// type of that id.
void TVKTInstrument::HandleInitializeBlockType(Rtl::IInterface*, const std::string& aId) {
    Intf<IBlockType> record = GetDevice()->GetBlockType();
    if (!record) return;
    Intf<IVKTBlockType> configured = LookupBlockType(aId);
    if (!configured) {
        // Without a configured type the record is cleared, so the device does not go on with the
        // values of an earlier block.
        record->Clear();
        return;
    }
    // AssignTo takes an object and not an interface, so the record is turned back into the object
    // behind it. The values are copied; the device keeps its own record and shares none with the
    // configuration.
    Rtl::As<IEMRoot>(configured)->AssignTo(dynamic_cast<Rtl::TPersistent*>(Rtl::As<IIntfPersistent>(record)->GetAsObject()));
}

// ---- Simple properties

template <class T>
void TVKTInstrument::Change(T& field, const T& value, const char* name) {
    // An equal value ends here, with no write and no notice. The lamp counters are read at each
    // connection, and an unchanged reading must not mark the instrument as modified.
    if (field == value) return;
    field = value;
    // Announced after the field is written, so a listener that reads the property gets the new
    // value.
    Modified(AsEMRoot(), name, mtUpdate);
}

void TVKTInstrument::SetIPAddress(const std::string& value) { Change(FIPAddress, value, "IPAddress"); }
void TVKTInstrument::SetBlockCyclerID(const std::string& value) { Change(FBlockCyclerID, value, "BlockCyclerID"); }
void TVKTInstrument::SetBlockSerialNumber(const std::string& value) {
    Change(FBlockSerialNumber, value, "BlockSerialNumber");
}
void TVKTInstrument::SetLampIntensity(std::int32_t value) { Change(FLampIntensity, value, "LampIntensity"); }
void TVKTInstrument::SetLampLifetime(std::int32_t value) { Change(FLampLifetime, value, "LampLifetime"); }
void TVKTInstrument::SetUseBarCode(bool value) { Change(FUseBarCode, value, "UseBarCode"); }
void TVKTInstrument::SetPlateSensor(TPlateSensor value) { Change(FPlateSensor, value, "PlateSensor"); }

// ---- The device

Intf<IVKTDevice> TVKTInstrument::GetDevice() { return Rtl::Supports<IVKTDevice>(GetController()); }
// The same result as GetDevice, which queries the controller at each call. No second reference is
// kept that could differ from the controller, and without a controller there is no device.
Intf<IVKTDevice> TVKTInstrument::GetVKTDevice() { return GetDevice(); }

// Reads five settings from the extension's configuration and passes them to the device. Without
// the framework, the extension, its configuration or a device it returns before touching anything,
// and the device keeps the settings it has.
void TVKTInstrument::UpdateConfigProperties() {
    if (!NelkoInstalled()) return;
    Intf<IVKTExpModelExtension> extension =
        Rtl::Supports<IVKTExpModelExtension>(Nelko()->GetServiceManager()->GetService(IVKTExpModelExtension::IID));
    if (!extension) return;
    Intf<IService> service = Rtl::Supports<IService>(extension);
    Intf<IVodConfigFolder> folder = service ? service->GetConfiguration() : nullptr;
    Intf<IVKTDevice> device = GetDevice();
    if (!folder || !device) return;
    // The settings are all read and converted before the first one is passed on, so an exception
    // on a bad number leaves the device as it was.
    const std::int32_t check = Rtl::StrToInt(folder->DefaultValueByName("FWVersionCheck", "0"));
    const std::string required = folder->DefaultValueByName("FWRequiredVersion", "0");
    const std::int32_t level = Rtl::StrToInt(folder->DefaultValueByName("LogLevel", "0"));
    // Only the exact text "1" turns the correction on; any other text, such as "true", turns it
    // off. A missing entry counts as "1".
    const bool crosstalk = folder->DefaultValueByName("CrosstalkEnabled", "1") == "1";
    const std::int32_t iterations = Rtl::StrToInt(folder->DefaultValueByName("CrosstalkIterations", "5"));
    // Levels 0 to 17 are cast as they are; a level such as -1 or 18 becomes imkOperatorAdvice, so
    // no value outside that range is cast to the enum.
    device->SetLogLevel(level >= 0 && level <= 17 ? static_cast<TInstrumentMsgKind>(level) : imkOperatorAdvice);
    // The configuration's default "0" names no version at all: with the check off the device takes the version
    // it is made with, rather than every plate instrument failing on a version it will never compare.
    const bool checked = check == 1 || check == 2;
    // Check 0 with required "2.1" passes "2.1" with the check disabled; check 0 with "0" takes the
    // other branch and the built-in version. A check value such as 3 counts as off, like 0.
    if (checked || required != "0")
        device->InitSoftwareDownload(check == 1   ? TIaCHSWVersionCheck::svcExactMatch
                                     : check == 2 ? TIaCHSWVersionCheck::svcNewerVersionAllowed
                                                  : TIaCHSWVersionCheck::svcDisabled,
                                     required);
    else
        device->InitSoftwareDownload(TIaCHSWVersionCheck::svcDisabled, impVKTDevice::InitialRequiredVersion);
    device->SetEnableCrosstalkCorrection(crosstalk);
    device->SetCrosstalkIterations(iterations);
}

// Only starts the connection. The refresh of identity, block type and lamp counters follows when
// the controller reports csConnected and HandleControllerStateChange calls DoConnected.
void TVKTInstrument::DoConnect() {
    TXRLInstrument::DoConnect();
    Intf<IVKTDevice> device = GetDevice();
    // Given to the device before Connect, so the connection uses the address the instrument has
    // now.
    device->SetIPAddress(FIPAddress);
    Intf<IController> controller = GetController();
    const std::string portName = GetIOPortName();
    Intf<DeviceModel::intAnyPort::IIOPort> port = DeviceModel::impIOPortClasses::PortManager()->GetPort(portName);
    if (!port) {
        // A plate port is made on demand by the family's port service: its address is the instrument's.
        if (Intf<DeviceModel::intAnyPort::IPortService> service =
                DeviceModel::impIOPortClasses::PortManager()->GetService(impVKTPort::VKTPortServiceName)) {
            port = service->CreatePort(portName);
            // The new port is handed to its service as well, so it is known there and not held by
            // this controller alone.
            service->AddPort(port.get());
        } else {
            // Without the plate port service nothing can be created, and the name is looked up in
            // the port manager once more.
            port = DeviceModel::impIOPortClasses::PortManager()->FindPort(portName);
        }
    }
    // The port has to be in place before Connect is called on the next line.
    controller->SetIOPort(port.get());
    controller->Connect(InstrumentManager()->GetHostEnv().get(), false, false);
}

void TVKTInstrument::DoDisconnect(bool flag) {
    TXRLInstrument::DoDisconnect(flag);
    // The instrument's state is not set here. It follows when the controller reports
    // csDisconnecting and csDisconnected to HandleControllerStateChange.
    if (Intf<IController> controller = GetController()) controller->Disconnect();
}

void TVKTInstrument::HandleControllerStateChange(IController*, DeviceModel::intXRL::TControllerState,
                                                 DeviceModel::intXRL::TControllerState aNewState) {
    // Turns controller states into instrument states. Connecting and active are among those that
    // fall to the default and change nothing here.
    switch (aNewState) {
    case csDisconnected:
        // The test keeps a repeated report from running the disconnect step twice. The qualified
        // name calls the TEMInstrument version directly, without virtual dispatch.
        if (GetState() != isDisconnected) TEMInstrument::DoDisconnected();
        break;
    case csDisconnecting: SetState(isDisconnecting); break;
    case csOnline: SetState(isOnline); break;
    case csConnected: DoConnected(true); break;
    default: break;
    }
}

// Brings the instrument up to date with the device it has just reached: id, block ids, filters,
// block type, lamp counters, sub class and version, and at the end the test that it is the right
// device.
void TVKTInstrument::DoConnected(bool updateKnownInstrument) {
    Intf<IVKTDevice> device = GetDevice();
    const std::string serial = device->GetSerialNumber();
    // Noted before SetId fills the id. A new instrument takes over the device's serial number; one
    // that had an id keeps it and is compared with the serial number at the end.
    const bool idWasEmpty = GetId().empty();
    if (idWasEmpty) SetId(serial);
    // Called after the id is set, so the base step and its update of the known instruments run
    // with an id in place.
    TXRLInstrument::DoConnected(updateKnownInstrument);

    const std::vector<std::string> versions = device->GetFWVersions();
    // With one version line or none, the block ids keep their former values. They are written
    // straight to the fields here, so no change is announced.
    if (versions.size() > 1) {
        const std::string& first = versions.front();
        const std::string marker = "Block Cycler ";
        const auto at = first.find(marker);
        // Takes what follows the marker in the first line. In "FW Block Cycler 4711 " the marker
        // starts at 3 and is 13 long, so the text from 16 on is "4711 ", trimmed to "4711". A line
        // without the marker gives an empty id.
        FBlockCyclerID = at == std::string::npos ? std::string() : Trim(first.substr(at + marker.size()));
        FBlockSerialNumber = device->GetBlockSerialNumber();
    }
    // Rebuilds one of the model's filter lists from the device's. The target is emptied even when
    // the device has no list, so no old filters remain. Filters with wavelength 0 are left out and
    // the others keep their positions: 470, 0, 530 at positions 1 to 3 give filters at 1 and 3.
    auto refill = [](IEMFilterList* target, IFilterList* source) {
        if (!target) return;
        target->ClearAll();
        if (!source) return;
        Rtl::TInterfaceList* list = source->GetList();
        for (int i = 0; list && i < list->Count(); ++i)
            if (Intf<IFilter> filter = Rtl::Supports<IFilter>(list->Get(i)))
                if (filter->GetWaveLength() != 0) target->CreateFilter(filter->GetPosition(), filter->GetWaveLength());
    };
    // The pointers come from temporary references, which live until the end of the whole call, so
    // they stay valid inside refill.
    refill(GetEmissionFilters().get(), device->GetEmissionFilters().get());
    refill(GetExcitationFilters().get(), device->GetExcitationFilters().get());
    UpdateBlockType();
    UpdateLampCounters();

    // A sub class that is already set is kept; identification runs only when there is none.
    if (!GetSubClass())
        if (Intf<IEMInstrumentSubClass> subClass = IdentifyInstrumentSubClass()) SetSubClass(subClass.get());
    if (Intf<IEMInstrumentSubClass> subClass = GetSubClass())
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(subClass)) SetInstrumentVersion(named->GetName());

    // An instrument stored with id "A1" that reaches a device with serial number "B2" ends here.
    // The link is closed before the throw, because nothing after the throw would run and the wrong
    // device would stay connected.
    if (GetId() != serial && !idWasEmpty) {
        GetController()->Disconnect();
        throw EInstrument(NelkoFmt,
                          "Attempted to connect instrument %s to a different instrument (%s) on port %s. \r\nPlease "
                          "choose the correct instrument in the software, connect to  a different instrument/port, or "
                          "create a new instrument if this is a new instrument (hasn't been connected before)!",
                          {GetId(), serial, GetIOPortName()}, 0, NelkoES_Info);
    }
}

void TVKTInstrument::UpdateLampCounters() {
    const TEMInstrumentState state = GetState();
    // In the other states the device is not asked, and the last readings stay.
    if (state != isConnected && state != isActive && state != isOnline) return;
    std::int32_t lifetime = 0, intensity = 0, lifetimeThreshold = 0, intensityThreshold = 0;
    GetDevice()->RequestLampCounters(lifetime, intensity, lifetimeThreshold, intensityThreshold);
    SetLampLifetime(lifetime);
    SetLampIntensity(intensity);
    // The thresholds are stored before the comparisons below, so readings and limits come from the
    // same request.
    SetLampLifeTimeThreshold(lifetimeThreshold);
    SetLampIntensityThreshold(intensityThreshold);
    // Both comparisons are strict, so a value equal to its limit gives no warning: with a minimum
    // of 3000, 3000 passes and 2999 warns. The two tests are independent, and one update can
    // report both.
    if (FLampIntensity < FLampIntensityThreshold)
        ReportLampWarning(LampText("Current lamp intensity %d is out of range!\r\n(Minimal lamp intensity = %d.)",
                                   FLampIntensity, FLampIntensityThreshold));
    if (FLampLifetime > FLampLifetimeThreshold)
        ReportLampWarning(LampText("Total lamp lifetime %d hours is out of range!\r\n(Maximal lamp lifetime = %d hours.)",
                                   FLampLifetime, FLampLifetimeThreshold));
}

// Sends the text two ways that do not depend on each other: to the event log as a warning, and
// through the publisher to whoever listens for instrument messages. A missing log does not stop
// the publishing.
void TVKTInstrument::ReportLampWarning(const std::string& aText) {
    if (Intf<INelkoEventLog> log = EventLog()) log->Add(atWarning, std::string(ClassName()), aText, std::string(), 0);
    if (NelkoInstalled())
        if (Intf<IPublisher> publisher = Nelko()->GetPublisher())
            publisher->Publish(CreateInstrumentMessageArticle("InstrumentMessage", aText).get());
}

void TVKTInstrument::ResetLampCounters() {
    const TEMInstrumentState state = GetState();
    if (state != isConnected && state != isActive && state != isOnline) return;
    std::int32_t lifetime = 0, intensity = 0;
    // The device gives back the counters as they are after the reset, and these are stored instead
    // of assumed zeros. The thresholds are not read again and no warning is checked.
    GetDevice()->ResetLampCounters(lifetime, intensity);
    SetLampLifetime(lifetime);
    SetLampIntensity(intensity);
}

void TVKTInstrument::HandleInstrumentMsg(IInstrumentMsgPacket* aPacket) {
    const auto kind = static_cast<std::int32_t>(aPacket->GetKind());
    // Kinds up to 11 do not reach the event log: 11 returns here, 12 goes on. This limit is fixed
    // and does not follow the log level that UpdateConfigProperties gives the device.
    if (kind <= 11) return;
    const TEventAlertType alert = kind == imkWarning ? atWarning : kind == imkError ? atError : atInformation;
    if (Intf<INelkoEventLog> log = EventLog())
        log->Add(alert, std::string(ClassName()), aPacket->GetDescr(), "Instrument Message", aPacket->GetMsgId());
}

// Only the description is logged; the progress id, value and parameter are dropped, and the entry
// has message id 0.
void TVKTInstrument::HandleProgressMsg(std::int32_t, std::int32_t, std::int32_t, const std::string& aDescr) {
    if (Intf<INelkoEventLog> log = EventLog()) log->Add(atInformation, std::string(ClassName()), aDescr, "Instrument Message", 0);
}

void TVKTInstrument::HandleStatusMsg(IVKTDevice* aDevice) {
    // A message from a device that has no status yet is not passed on as a status change.
    if (aDevice && aDevice->GetStatus()) doStatusChange();
}

void TVKTInstrument::HandleActivityStateChange(IControllerActivity* aActivity, bool aStarted) {
    // Only the start of an activity is of interest, and of those only activities that process
    // messages. For them the controller must be a plate device.
    if (!aStarted || !aActivity) return;
    if (!Rtl::Supports<IProcessMsgActivity>(Intf<IControllerActivity>(aActivity))) return;
    if (!GetDevice()) throw EInstrument("Unsupported controller type!!!", 9011, NelkoES_Warning);
}

void TVKTInstrument::HandleCheckRecoverData(TVktGeneralStatus, bool aInstHasData, const std::string& aExpID,
                                            std::int32_t aAcqIdx, std::int32_t aAcqPktsAvailable) {
    // The device's general status is not handed on to the callback; the other values go through
    // unchanged.
    if (FOnVerifyRecoverData)
        FOnVerifyRecoverData(static_cast<IVKTInstrument*>(this), aInstHasData, aExpID, aAcqIdx, aAcqPktsAvailable);
}

// ---- Logs

Intf<IVKTOperationLogItem> TVKTInstrument::GetActiveOpLog() {
    Intf<IEMOperationLog> log = GetOperationLog();
    // Nil has three causes: no operation log, no active entry, or an active entry that is not of
    // the plate kind. LogPacket treats them alike and logs nothing.
    return log ? Rtl::Supports<IVKTOperationLogItem>(log->GetActiveLog()) : nullptr;
}

// Opens the operation log entry of a run. A missing log or security manager raises an exception,
// while a missing user name, tray, protocol or experiment only leaves its part of the entry at a
// default.
void TVKTInstrument::RunStarting(Rtl::IInterface* run) {
    TXRLInstrument::RunStarting(run);
    Intf<IEMOperationLog> log = GetOperationLog();
    // A log that is already active keeps its entry, and no second one is made.
    if (log && log->GetIsActive()) return;
    if (!log) throw Rtl::EAssertionFailed("Instrument does not have an assigned OperationLog property!");
    Intf<IVKTOperationLog> plateLog = Rtl::Supports<IVKTOperationLog>(log);
    if (!plateLog) return;
    // The persistence manager is asked for a second interface here, as the active user comes from
    // its security side.
    Intf<BaseStore::ISecurityMgr> security = Rtl::Supports<BaseStore::ISecurityMgr>(GetPersistenceMgr());
    if (!security)
        throw Rtl::EAssertionFailed("Instrument does not have an assigned PersistenceMgr (or PersistenceMgr does not "
                                    "support ISecurityMgr)!");
    std::string user = "n/a";
    if (auto active = security->GetActiveUser())
        if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(active)) user = named->GetName();
    TTimingData timing;
    // Start time and counter are read one right after the other, so they describe the same moment.
    timing.StartTime = Rtl::Now();
    timing.Counter = PerformanceCounter();
    // An instrument without a tray logs 0 samples.
    const std::int32_t samples = GetSampleContainer() ? GetSampleContainer()->GetSampleCount() : 0;
    std::string name, uid;
    Intf<IBaseRun> baseRun = Rtl::Supports<IBaseRun>(Intf<IInterface>(run));
    Intf<IEMRunProtocol> protocol = baseRun ? Rtl::Supports<IEMRunProtocol>(baseRun->GetProtocol()) : nullptr;
    if (protocol)
        if (IInterface* experiment = protocol->GetExperiment()) {
            // Name and id are asked for through separate interfaces, so an experiment that
            // supports only one of them still gives that one.
            if (Intf<IEMNamedObject> named = Rtl::Supports<IEMNamedObject>(Intf<IInterface>(experiment)))
                name = named->GetName();
            if (Intf<IEMPersistent> stored = Rtl::Supports<IEMPersistent>(Intf<IInterface>(experiment)))
                uid = stored->GetUID();
        }
    plateLog->CreateLogItem(name, user, samples, uid, timing);
}

// Shared by the send and receive handlers. A packet is logged only while the instrument is
// connected or active, the log is active and the packet is a plate packet; what is exchanged while
// still connecting is left out.
void TVKTInstrument::LogPacket(DeviceModel::intDataPacket::IDataPacket* aPacket) {
    const TEMInstrumentState state = GetState();
    if (state != isConnected && state != isActive) return;
    if (!OperationLogIsActive()) return;
    Intf<IVKTDataPacket> packet = Rtl::Supports<IVKTDataPacket>(Intf<DeviceModel::intDataPacket::IDataPacket>(aPacket));
    if (!packet) return;
    if (Intf<IVKTOperationLogItem> item = GetActiveOpLog()) item->Log(packet.get());
}

void TVKTInstrument::HandlePacketSend(IController*, DeviceModel::intDataPacket::IDataPacket* aPacket) {
    LogPacket(aPacket);
}

void TVKTInstrument::HandlePacketReceived(IController*, DeviceModel::intDataPacket::IDataPacket* aPacket) {
    LogPacket(aPacket);
}

void TVKTInstrument::HandleControllerError(Rtl::IInterface*, DeviceModel::intDataPacket::IDataPacket* aPacket) {
    Intf<IEMRoot> made = EntityModel()->CreateObject(&TVKTInstrumentError::StaticClass(), nullptr, std::string());
    Intf<IEMInstrumentError> error = Rtl::As<IEMInstrumentError>(made);
    Intf<DeviceModel::intDataPacket::IDataPacket> packet(aPacket);
    // A plate packet gives its message id and parameters, any other packet only the name of its
    // type. Without a packet the entry carries just the time.
    if (Intf<IVKTDataPacket> plate = Rtl::Supports<IVKTDataPacket>(packet)) {
        Rtl::As<IVKTInstrumentError>(made)->SetMsgId(plate->GetMsgId());
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "Channel: %d, Params: ", -1);
        error->SetMsg(buffer + plate->GetParams());
    } else if (packet) {
        error->SetMsg(packet->GetTypeAsString());
    }
    Intf<ItcDateTime> when = CotcDateTime::CreateInstance();
    when->SetAsDateTime(Rtl::Now());
    error->SetDateTime(when.get());
    Intf<IEMInstrumentErrorLog> log = GetErrorLog();
    // The entry is complete before the lock is taken, so the log is held only for the Add.
    // StopWriting stands on both ways out, since an Add that throws would otherwise leave the log
    // locked.
    log->StartWriting();
    try {
        log->GetList()->Add(made.get(), true);
    } catch (...) {
        log->StopWriting();
        throw;
    }
    log->StopWriting();
}

// ---- Pass-through and derived operations

std::string TVKTInstrument::GetBackUpExpID() { return GetDevice()->GetBackUpExpID(); }
bool TVKTInstrument::GetBackUpReady() { return GetDevice()->GetBackUpReady(); }
// Asks the controller itself and not the plate interface, as the check belongs to the link.
bool TVKTInstrument::HasHeartbeat() { return GetController()->ValidateCommunication(); }

std::string TVKTInstrument::GetBarCodeID() {
    std::string id, value;
    // The device returns an id and a value; only the value is the barcode and the id is dropped.
    GetDevice()->ReadBarcode(id, value);
    return value;
}

TVktGeneralStatus TVKTInstrument::GetStatus() {
    Intf<IVKTStatus> status = GetDevice()->GetStatus();
    // A device without a status yet counts as hgsNotDef.
    return status ? status->GetInstrumentStatus() : hgsNotDef;
}

bool TVKTInstrument::GetIsPlateLoaded() {
    Intf<IVKTStatus> status = GetDevice()->GetStatus();
    // True only for a definite blnTrue; a missing status or any other value counts as not loaded.
    return status && status->GetMicroPlateIsLoaded() == blnTrue;
}

TVktPlateType TVKTInstrument::GetPlateType() {
    const TEMInstrumentState state = GetState();
    // The device is asked only while connected or active; in other states the answer is
    // hptUnknown, whatever was set before.
    return state == isConnected || state == isActive ? GetDevice()->GetPlateType() : hptUnknown;
}

std::string TVKTInstrument::GetContainerSensor() { return GetDevice()->GetContainerSensorActive() ? "ON" : "OFF"; }

void TVKTInstrument::SetContainerSensor(const std::string& value) {
    // Compared without regard to case, so "On" switches the sensor on; any other text, an empty
    // one too, switches it off. The cast to unsigned char is needed because toupper is undefined
    // for negative character values.
    std::string upper = value;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    GetDevice()->SetContainerSensorActive(upper == "ON");
}

bool TVKTInstrument::ValidateContainerID(const std::string& aId) {
    // Accepted without a barcode read when barcodes are not used or there is no id to compare.
    // Otherwise the plate's barcode is read now and must match exactly, case included.
    if (!FUseBarCode || aId.empty()) return true;
    return aId == GetBarCodeID();
}

std::string TVKTInstrument::GetAppVersion() {
    Intf<IVKTDevice> device = GetDevice();
    return device->GetRtApplicationName() + " (" + device->GetAppVersion() + ")";
}

std::string TVKTInstrument::GetInstrumentVersionInfo() {
    // Answered before the device is touched, because the application name, versions and serial
    // number below are asked of it.
    if (!GetConnected()) return "Not Connected";
    Intf<IVKTDevice> device = GetDevice();
    std::string lines;
    for (const std::string& line : device->GetFWVersions()) lines += line + "\r\n";
    return "RtApp: \r\n" + device->GetRtApplicationName() + "\r\n(" + device->GetAppVersion() +
           ")\r\n\r\nInstrument Version: \r\n" + GetInstrumentVersion() + "\r\n\r\nBlock Serial#:\r\n" +
           device->GetBlockSerialNumber() + "\r\n\r\nControllers:\r\n" + lines;
}

std::string TVKTInstrument::StatusAsStr() {
    // The base text is the fallback for a missing device, a missing status and the status values
    // not listed below.
    std::string text = TXRLInstrument::StatusAsStr();
    Intf<IVKTDevice> device = GetDevice();
    if (!device) return text;
    Intf<IVKTStatus> status = device->GetStatus();
    if (!status) return text;
    switch (status->GetInstrumentStatus()) {
    case hgsDiagnostic:
    case hgsService: return "Service";
    case hgsHalted:
    case hgsWaitForMnt: return "Error";
    case hgsInit: return "Initializing";
    case hgsCleanUp:
    case hgsRun:
    case hgsStop: return "Running";
    // Both standby texts mean an idle instrument; they differ in whether a plate is loaded.
    case hgsStandby: return "Standby (no MWP)";
    case hgsPrepareRun: return "Standby (MWP loaded)";
    default: return text;
    }
}

void TVKTInstrument::WaitForState(std::initializer_list<TEMInstrumentState> aStates, TEMInstrumentState aState,
                                  std::int32_t aTimeoutMs) {
    // The reverse of the mapping in HandleControllerStateChange, with connecting and active added.
    // A state not listed, isDisconnected among them, becomes csDisconnected.
    auto translate = [](TEMInstrumentState s) {
        switch (s) {
        case isConnected: return csConnected;
        case isConnecting: return csConnecting;
        case isOnline: return csOnline;
        case isDisconnecting: return csDisconnecting;
        case isActive: return csActive;
        default: return csDisconnected;
        }
    };
    std::vector<DeviceModel::intXRL::TControllerState> from;
    for (TEMInstrumentState s : aStates) from.push_back(translate(s));
    const DeviceModel::intXRL::TControllerState target = translate(aState);
    // The device takes its set as a list: pass the translated states one set at a time.
    switch (from.size()) {
    // An initializer list has its length fixed when the code is compiled and cannot be made from a
    // vector, so each set size has a call of its own.
    case 0: GetDevice()->WaitForState({}, target, aTimeoutMs); break;
    case 1: GetDevice()->WaitForState({from[0]}, target, aTimeoutMs); break;
    case 2: GetDevice()->WaitForState({from[0], from[1]}, target, aTimeoutMs); break;
    case 3: GetDevice()->WaitForState({from[0], from[1], from[2]}, target, aTimeoutMs); break;
    default: GetDevice()->WaitForState({from[0], from[1], from[2], from[3]}, target, aTimeoutMs); break;
    }
}

Intf<ISelfTestInfo> TVKTInstrument::ReadSelfTest() {
    // The adapter takes its own reference to the device's report, so the report outlives the
    // temporary that ReadSelfTest returned.
    return Intf<ISelfTestInfo>(Rtl::New<TSelfTestInfo>(GetDevice()->ReadSelfTest().get()));
}

} // namespace VKTModel::impVKTInstrument
