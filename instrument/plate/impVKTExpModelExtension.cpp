/*
 * Ties the plate family into the experiment model: it names the family's classes, supplies ramp
 * and temperature limits, and keeps the containers of detection formats and block types. Loading
 * reads the settings and subscribes to login, logout and database articles. A login or a newly
 * initialised database then loads both containers from the instruments folder, or creates them,
 * and brings in what the configuration holds. Logout and unloading let go of them again. The ramp
 * limits come from the active instrument's block type and fall back to the model's own values.
 */
#include "instrument/plate/impVKTExpModelExtension.h"

#include "foundation/base/strings/QblMisc.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/errors/intErrorHandler.h"
#include "foundation/framework/security/intQAAS.h"
#include "foundation/framework/services/intService.h"
#include "foundation/framework/system/intSchema.h"
#include "instrument/intZDInstrument.h"
#include "instrument/plate/impVKTExpModel.h"
#include "instrument/plate/impVKTInstrument.h"
#include "model/intDUDuvModelSvc.h"
#include "model/intPropertyTypes.h"
#include "persistence/intDUDuvProvider.h"
#include "persistence/intZDDatabase.h"
#include "persistence/intZDFolders.h"
#include "persistence/intZDPersistence.h"
#include "persistence/intZDSecurityMgr.h"
#include "platform/rtl/SysUtils.h"

#include <cstdio>

using namespace BaseRuntime;
using namespace BaseModel;
using namespace BaseStore;
using Rtl::Intf;

namespace VKTModel::impVKTExpModelExtension {

namespace {

// Hooks through which the run module takes part. A hook left null is skipped where it would be
// called, so the extension also works without that module.
TRunModuleProc RunModuleInitProc = nullptr;
TRunModuleProc RunModuleUnloadProc = nullptr;
TRunModuleProc RunModuleFormatsProc = nullptr;

// Each name is used both to find the stored entry and to name a newly created container. After a
// change here the existing entry would no longer be found and a second container would be made.
constexpr const char* DetectionFormatsEntry = "VKT Detection Formats";
constexpr const char* BlockTypesEntry = "VKT Block Types";

Intf<IEMExpModelService> Model() { return intDUDuvModelSvc::ExpModel(); }

// Gives null when the schema registry does not offer ISchemaRegistryImpl, so callers have to
// expect a missing class.
Intf<IObjectClass> SchemaClass(const char* name) {
    Intf<ISchemaRegistryImpl> schema = Rtl::Supports<ISchemaRegistryImpl>(SchemaRegistry());
    return schema ? schema->GetClassList()->FindObjectClass(std::string(name)) : nullptr;
}

// The default goes in as text, so an absent value parses back to the same number, while text such
// as "abc" fails the parse and gives the default as well. The result is chosen by the parse's
// success, not by what a failed parse left in the variable.
std::int32_t LenientInt(IVodConfigFolder* folder, const std::string& name, std::int32_t defaultValue) {
    std::int32_t value = defaultValue;
    return Rtl::TryStrToInt(folder->DefaultValueByName(name, std::to_string(defaultValue)), value) ? value : defaultValue;
}

// For settings that have no sensible default: text that is not an integer raises instead of being
// replaced, and nothing in this unit catches it on the way out of a container load.
std::int32_t StrictInt(IVodConfigFolder* folder, const std::string& name) {
    return Rtl::StrToInt(folder->GetValueByName(name));
}

double StrictUS(IVodConfigFolder* folder, const std::string& name) {
    return QblMisc::StrToFloatUS(folder->GetValueByName(name));
}

double LenientUS(IVodConfigFolder* folder, const std::string& name, double defaultValue) {
    return QblMisc::StrToFloatUSdef(folder->DefaultValueByName(name, ""), defaultValue);
}

// The integers of a folder's values, in value order (unreadable ones 0); none without the folder.
TWavelengthArray Wavelengths(IVodConfigFolder* folder, const std::string& name) {
    TWavelengthArray result;
    Intf<IVodConfigFolder> sub = folder->GetFolderByName(name);
    if (!sub) return result;
    for (int i = 0; i < sub->GetValueCount(); ++i) {
        std::int32_t value = 0;
        // Set again because a failed parse need not leave the variable alone. The entry is kept as
        // 0 rather than dropped, so the later wavelengths keep their positions.
        if (!Rtl::TryStrToInt(sub->GetValues(i), value)) value = 0;
        result.push_back(static_cast<std::uint32_t>(value));
    }
    return result;
}

// The pattern must take one string and two integers, in that order. A very long id is cut off at
// the buffer's size rather than written past it, and without the framework the warning is dropped.
void VolumeWarning(const char* pattern, const std::string& id, std::int32_t a, std::int32_t b) {
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, pattern, id.c_str(), a, b);
    if (!NelkoInstalled()) return;
    if (Intf<IErrorHandler> handler = Nelko()->GetErrorHandler()) handler->SilentError(999, NelkoES_Warning, buffer, 0);
}

// Security off for a scope, on again in every case.
class TSecurityOff {
public:
    // Holds its own reference to the manager, so the destructor reaches the same object. A
    // persistence manager without ISecurityMgr leaves the field null, and both ends then do
    // nothing.
    explicit TSecurityOff(IPersistenceMgr* mgr) : FSecurity(Rtl::Supports<ISecurityMgr>(Intf<IPersistenceMgr>(mgr))) {
        if (FSecurity) FSecurity->DisableSecurity();
    }
    ~TSecurityOff() {
        if (FSecurity) FSecurity->EnableSecurity();
    }
    // Not copyable, since a copy would switch security on a second time for one switching off, and
    // possibly before the original's scope has ended.
    TSecurityOff(const TSecurityOff&) = delete;
    TSecurityOff& operator=(const TSecurityOff&) = delete;

private:
    Intf<ISecurityMgr> FSecurity;
};

// Null without the experiment provider. The container loaders use the result at once, so the
// provider has to be registered before a login or database article arrives.
Intf<IPersistenceMgr> ExperimentPersistenceMgr() {
    Intf<IEMExpProvider> provider =
        Rtl::Supports<IEMExpProvider>(Nelko()->GetServiceManager()->FindService(IEMExpProvider::IID));
    return provider ? provider->GetPersistenceMgr() : nullptr;
}

// Adds a new container to the instruments folder, owned by the system administrator, saved and hidden.
void StoreNew(IPersistenceMgr* mgr, IFolder* folder, IEMRoot* container) {
    // Both loaders hold a TSecurityOff around this call, so adding the entry, changing the owner
    // and saving all run with security off.
    Intf<IFolderEntry> entry = folder->AddEntry(container, "");
    auto* stored = dynamic_cast<TEMPersistent*>(container->GetObject());
    // The owner is set before the save, so that the stored object already carries it. If the
    // manager has no security, or either object is not of the expected kind, the owner stays as it
    // is.
    if (auto security = Rtl::Supports<ISecurityMgr>(Intf<IPersistenceMgr>(mgr)))
        if (auto admin = Rtl::Supports<IBasePersistenceCapable>(security->GetSystemAdmin()))
            if (stored && stored->GetOwnerId() != admin->GetObjectId()) stored->SetOwnerId(admin->GetObjectId());
    if (container->GetIsModified()) mgr->SaveObject(container, "", false);
    if (entry) entry->Hide();
}

} // namespace

// The first procedure is called from DoLoaded, so it has to be set before the extension loads;
// setting it later does not make up for the missed call. Null is allowed for both.
void SetRunModuleProcs(TRunModuleProc aInit, TRunModuleProc aUnload) {
    RunModuleInitProc = aInit;
    RunModuleUnloadProc = aUnload;
}

// Read afresh at every container setup, so a procedure set late takes effect at the next login or
// new database.
void SetRunModuleFormatsProc(TRunModuleProc aInitFormats) { RunModuleFormatsProc = aInitFormats; }

TVKTExpModelExtension::TVKTExpModelExtension() { FVersionDescription = "VKT Experiment Model"; }

Rtl::TClass TVKTExpModelExtension::GetExperimentClass() { return &impVKTExpModel::TVKTExperiment::StaticClass(); }
// These lookups go by name at every call and keep nothing, so they follow classes that are
// registered or unregistered while the program runs.
Intf<IObjectClass> TVKTExpModelExtension::GetExperimentObjectClass() { return SchemaClass("VKTExperiment"); }
Intf<IObjectClass> TVKTExpModelExtension::GetInstrumentObjectClass() { return SchemaClass("VKTInstrument"); }
Intf<IObjectClass> TVKTExpModelExtension::GetSampleObjectClass() { return SchemaClass("VKTSample"); }

// Visible unless configured otherwise, also when there is no configuration. Any text other than
// exactly "1", such as "true", hides it.
bool TVKTExpModelExtension::GetMetacallIDVisible() {
    Intf<IVodConfigFolder> config = GetConfiguration();
    return (config ? config->DefaultValueByName("MetacallIDVisible", "1") : std::string("1")) == "1";
}

// Null when the instrument service is not loaded or the active instrument is not a plate
// instrument. The service is checked first, so that the instrument manager is not asked for
// without it.
Intf<IVKTBlockType> TVKTExpModelExtension::ActiveBlockType() {
    if (!DeviceModel::intZDInstrument::InstrumentServiceIsLoaded()) return nullptr;
    Intf<IVKTInstrument> plate =
        Rtl::Supports<IVKTInstrument>(DeviceModel::intZDInstrument::InstrumentManager()->GetActiveInstrument());
    return plate ? plate->GetBlockType() : nullptr;
}

// This and the next three getters ask for the block type at each call, so a change of the active
// instrument takes effect at once. Without a block type the inherited value applies.
double TVKTExpModelExtension::GetMaxRealSlopeUp() {
    Intf<IVKTBlockType> blockType = ActiveBlockType();
    return blockType ? blockType->GetRampRateMaxUp() : TExpModelExtension::GetMaxRealSlopeUp();
}
double TVKTExpModelExtension::GetMaxRealSlopeDown() {
    Intf<IVKTBlockType> blockType = ActiveBlockType();
    return blockType ? blockType->GetRampRateMaxDown() : TExpModelExtension::GetMaxRealSlopeDown();
}
double TVKTExpModelExtension::GetOvershootUpDelay() {
    Intf<IVKTBlockType> blockType = ActiveBlockType();
    return blockType ? blockType->GetOvershootUpDelay() : TExpModelExtension::GetOvershootUpDelay();
}
double TVKTExpModelExtension::GetOvershootDownDelay() {
    Intf<IVKTBlockType> blockType = ActiveBlockType();
    return blockType ? blockType->GetOvershootDownDelay() : TExpModelExtension::GetOvershootDownDelay();
}

// The configuration key is the name without its spaces: "Melt Curve" is looked up as "MeltCurve".
// A missing folder, a missing value and an unreadable one all end in 37.
std::int32_t TVKTExpModelExtension::GetMinTargetTemp(const std::string& name) {
    Intf<IVodConfigFolder> config = GetConfiguration();
    Intf<IVodConfigFolder> temps = config ? config->GetFolderByName("MinTargetTemps") : nullptr;
    if (!temps) return 37;
    std::string key;
    for (char c : name)
        if (c != ' ') key += c;
    std::int32_t value = 37;
    return Rtl::TryStrToInt(temps->DefaultValueByName(key, ""), value) ? value : 37;
}

Intf<Rtl::IInterface> TVKTExpModelExtension::AcquireImportInstrument(IPersistenceMgr*, std::int32_t sampleCount,
                                                                     std::int32_t) {
    Intf<IEMRoot> made = Model()->CreateObject("VKTInstrument", nullptr, "");
    Intf<IVKTInstrument> instrument = Rtl::As<IVKTInstrument>(made);
    // Takes the first block type in list order that has room for the samples, not the smallest:
    // for 100 samples a list of 96 and 384 gives 384, but a list of 384 and 96 gives 384 for 50
    // samples too. With no container loaded, or none large enough, the instrument keeps the block
    // type it was created with.
    if (FBlockTypeContainer)
        if (Intf<IBlockTypeList> list = FBlockTypeContainer->GetBlockTypes())
            for (std::int32_t i = 0; i < Rtl::As<IEMList>(list)->GetCount(); ++i) {
                Intf<IVKTBlockType> blockType = list->GetBlockTypeItems(i);
                if (blockType && Rtl::As<IEMContainer>(blockType)->GetSampleCount() >= sampleCount) {
                    instrument->SetBlockType(blockType.get());
                    break;
                }
            }
    return Intf<Rtl::IInterface>(made);
}

// ---- Start and stop

void TVKTExpModelExtension::DoLoaded() {
    TExpModelExtension::DoLoaded();
    try {
        intDUDuvModelSvc::ExpModelSchema()->RegisterAcquisitionType(&intVKTExpModel::TVKTRWAcquisition::StaticClass());
    } catch (const std::exception&) {
        // A model service without acquisition types: nothing to register with.
    }
    impVKTExpModel::EnsurePlateColumns();
    // Called before the subscriptions below, so the run module is set up before an article can
    // start loading the containers.
    if (RunModuleInitProc) RunModuleInitProc(static_cast<IVKTExpModelExtension*>(this));
    if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) {
        // Login and logout share one handler, which tells them apart by the article's name.
        // DoUnloading has to unsubscribe with the same publisher, article and method, so the two
        // lists change together.
        publisher->Subscribe("QAAS", "ART_QAAS_LOGIN",
                             TArticleHandler::Bind<&TVKTExpModelExtension::HandleQAASLoginArticle>(this));
        publisher->Subscribe("QAAS", "ART_QAAS_LOGOUT",
                             TArticleHandler::Bind<&TVKTExpModelExtension::HandleQAASLoginArticle>(this));
        publisher->Subscribe("PersistenceMgr", "DBEvent",
                             TArticleHandler::Bind<&TVKTExpModelExtension::HandleNewDatabaseArticle>(this));
        // Stays unset without a publisher, so that unloading does not try to cancel subscriptions
        // that were not made.
        FSubscribed = true;
    }
    Intf<IVodConfigFolder> config = GetConfiguration();
    // Set before the configuration is read, so that a second load does not keep values from the
    // first and a missing configuration gives defined ones.
    FAverageFilterPosChangeTime = 0.0;
    FAutoMeasuringModeVisible = false;
    std::string defaultMode = "Manual";
    if (config) {
        // The folder is optional and leaves the time at 0, but once it is there its
        // FilterPosChangeTime is read strictly.
        if (Intf<IVodConfigFolder> preview = config->GetFolderByName("RunPreviewChart"))
            FAverageFilterPosChangeTime = StrictUS(preview.get(), "FilterPosChangeTime");
        FAutoMeasuringModeVisible = LenientInt(config.get(), "AutoMeasuringModeVisible", 0) == 1;
        defaultMode = config->DefaultValueByName("DefaultMeasuringMode", "Manual");
    }
    FDefaultMeasuringMode = intVKTDevice::StrToMeasuringMode(defaultMode);
    // With the automatic mode hidden, a default of hmmAutomatic becomes hmmManual; otherwise new
    // work would start in a mode that is not on offer.
    if (!FAutoMeasuringModeVisible && FDefaultMeasuringMode == intVKTDevice::hmmAutomatic)
        FDefaultMeasuringMode = intVKTDevice::hmmManual;
}

void TVKTExpModelExtension::DoUnloading() {
    TExpModelExtension::DoUnloading();
    // The framework may already be gone at shutdown, so it is checked before the publisher is
    // asked for.
    if (FSubscribed && NelkoInstalled())
        if (Intf<IPublisher> publisher = Nelko()->GetPublisher()) {
            publisher->Unsubscribe("QAAS", "ART_QAAS_LOGIN",
                                   TArticleHandler::Bind<&TVKTExpModelExtension::HandleQAASLoginArticle>(this));
            publisher->Unsubscribe("QAAS", "ART_QAAS_LOGOUT",
                                   TArticleHandler::Bind<&TVKTExpModelExtension::HandleQAASLoginArticle>(this));
            publisher->Unsubscribe("PersistenceMgr", "DBEvent",
                                   TArticleHandler::Bind<&TVKTExpModelExtension::HandleNewDatabaseArticle>(this));
        }
    FSubscribed = false;
    // The run module is told while the containers are still held; they are released just after.
    if (RunModuleUnloadProc) RunModuleUnloadProc(static_cast<IVKTExpModelExtension*>(this));
    CleanupFormatAndBlock();
    // The instrument unit gives these back when it unloads as well; a second unregistration does nothing.
    try {
        SchemaRegistry()->UnregisterObjectClass("VKTInstrument");
        SchemaRegistry()->UnregisterObjectClass("TVKTOperationLog");
    } catch (const std::exception&) {
        // The registry may already be gone.
    }
}

void TVKTExpModelExtension::DoAllServicesLoaded() {
    TExpModelExtension::DoAllServicesLoaded();
    // Pairs the name under which a property is registered with its schema class. The names equal
    // those returned by GetPropertyName of the column importers and exporters, so a rename has to
    // reach both places.
    struct TRow {
        const char* Name;
        const char* PropertyClass;
    };
    for (const TRow& row : {TRow{"Sample ID", "VKTSampleID"}, TRow{"Sample Prep Notes", "VKTSamplePrepNotes"}}) {
        Intf<ISamplePropertyType> type = intDUDuvModelSvc::ExpModelSchema()->CreatePropertyType(row.PropertyClass, "SamplePropType");
        // A class the schema cannot create is passed over, and the other property is still
        // registered.
        if (!type) continue;
        if (auto named = Rtl::Supports<IEMNamedObject>(type)) named->SetName(row.Name);
        // Name and display flags are set before the registration, so the property is already
        // hidden from table and selector when the model first gets it.
        type->SetShowInTable(false);
        type->SetShowInSelector(false);
        intDUDuvModelSvc::ExpModelSchema()->RegisterSampleProperty("General", row.Name, type.get());
    }
}

// ---- Containers

void TVKTExpModelExtension::HandleQAASLoginArticle(IPubArticle* article) {
    // The article must carry the login interface for logout as well; one that has just the right
    // name is ignored.
    if (!Rtl::Supports<IQAASLoginArticle>(Intf<IPubArticle>(article))) return;
    const std::string name = article->GetName();
    if (name == "ART_QAAS_LOGIN") SetupFormatAndBlock();
    else if (name == "ART_QAAS_LOGOUT") CleanupFormatAndBlock();
}

void TVKTExpModelExtension::HandleNewDatabaseArticle(IPubArticle* article) {
    Intf<IPersistenceDBEventArticle> event = Rtl::Supports<IPersistenceDBEventArticle>(Intf<IPubArticle>(article));
    // Other kinds of database event pass through here too and are ignored. A newly initialised
    // database needs the setup because its containers have yet to be created.
    if (event && event->GetEventType() == dbeInitializeNewDB) SetupFormatAndBlock();
}

void TVKTExpModelExtension::SetupFormatAndBlock() {
    // The local reference keeps the container alive while its bare pointer is handed on. The model
    // gets the formats before the run module's hook sees them, and the block types follow last. A
    // repeated call replaces the containers held so far.
    Intf<Rtl::IInterface> formats = LoadDTFormatContainer();
    SetDTFormatContainer(formats.get());
    if (RunModuleFormatsProc) RunModuleFormatsProc(formats.get());
    FBlockTypeContainer = LoadBlockTypeContainer();
}

void TVKTExpModelExtension::CleanupFormatAndBlock() {
    // Drops the references held here and deletes nothing from the database. Until the next setup,
    // AcquireImportInstrument finds no block types to choose from.
    SetDTFormatContainer(nullptr);
    FBlockTypeContainer = nullptr;
}

Intf<Rtl::IInterface> TVKTExpModelExtension::LoadDTFormatContainer() {
    Intf<IPersistenceMgr> mgr = ExperimentPersistenceMgr();
    Intf<IFolder> folder = mgr->GetFolderSystem()->GetInstrumentsFolder();
    Intf<IFolderEntry> entry = folder ? folder->GetEntryByName(DetectionFormatsEntry) : nullptr;
    // Security stays off until the function returns or throws, which covers the configuration
    // update and the saves below.
    TSecurityOff off(mgr.get());
    if (entry) {
        Intf<IEMRoot> container = Rtl::Supports<IEMRoot>(entry->GetTargetObject());
        Intf<ZDTFormatContainer> formats = Rtl::Supports<ZDTFormatContainer>(container);
        Intf<IDetectionFormatList> list = formats ? formats->GetDetectionFormats() : nullptr;
        // Checked before the configuration is applied, so an empty stored list is an error and is
        // not filled up. An entry whose target is not a format container also ends here, since its
        // list is null.
        if (!list || Rtl::As<IEMList>(list)->GetCount() == 0)
            throw Rtl::EAssertionFailed("There must be at least one detection format.");
        // Has to come before the update: the formats created there must be plate formats, or their
        // measuring mode and channel factors would be skipped.
        list->SetDetectionFormatClassName("VKTDetectionFormat");
        UpdateDetectionFormatsFromConfig(list.get());
        if (container->GetIsModified()) mgr->SaveObject(container.get(), "", false);
        return Intf<Rtl::IInterface>(container);
    }
    Intf<IEMRoot> container = Model()->CreateObject("DTFormatContainer", nullptr, DetectionFormatsEntry);
    Intf<IDetectionFormatList> list = Rtl::As<ZDTFormatContainer>(container)->GetDetectionFormats();
    list->SetDetectionFormatClassName("VKTDetectionFormat");
    // The update runs first and decides about storing: a container that got no formats is returned
    // but not saved, as a stored empty one would raise at the next load. Without the instruments
    // folder the container lives in memory alone.
    if (UpdateDetectionFormatsFromConfig(list.get()) && folder) StoreNew(mgr.get(), folder.get(), container.get());
    return Intf<Rtl::IInterface>(container);
}

Intf<IBlockTypeContainer> TVKTExpModelExtension::LoadBlockTypeContainer() {
    Intf<IPersistenceMgr> mgr = ExperimentPersistenceMgr();
    Intf<IFolder> folder = mgr->GetFolderSystem()->GetInstrumentsFolder();
    Intf<IFolderEntry> entry = folder ? folder->GetEntryByName(BlockTypesEntry) : nullptr;
    if (entry) {
        Intf<IEMRoot> container = Rtl::Supports<IEMRoot>(entry->GetTargetObject());
        Intf<IBlockTypeContainer> blockTypes = Rtl::Supports<IBlockTypeContainer>(container);
        // An entry of the wrong kind gives null rather than an exception; users of the block types
        // check for that.
        if (!blockTypes) return nullptr;
        // Merged at every load, so edits to the configuration reach block types that are already
        // stored.
        MergeBlockTypesFromConfig(blockTypes->GetBlockTypes().get());
        if (container->GetIsModified()) mgr->SaveObject(container.get(), "", false);
        return blockTypes;
    }
    TSecurityOff off(mgr.get());
    Intf<IEMRoot> container = Model()->CreateObject("BlockTypeContainer", nullptr, BlockTypesEntry);
    Intf<IBlockTypeContainer> blockTypes = Rtl::As<IBlockTypeContainer>(container);
    MergeBlockTypesFromConfig(blockTypes->GetBlockTypes().get());
    // Stored even when the configuration brought no block types, unlike the formats: an empty list
    // is accepted here and can be filled by a later merge.
    if (folder) StoreNew(mgr.get(), folder.get(), container.get());
    return blockTypes;
}

bool TVKTExpModelExtension::UpdateDetectionFormatsFromConfig(IDetectionFormatList* list) {
    Intf<IVodConfigFolder> config = GetConfiguration();
    Intf<IVodConfigFolder> formats = config ? config->GetFolderByName("DetectionFormats") : nullptr;
    if (!formats) return false;
    // Reports whether at least one format was added. Formats already in the list are not edited,
    // so a changed configuration entry arrives as a further format next to the old one.
    bool added = false;
    for (int f = 0; f < formats->GetFolderCount(); ++f) {
        Intf<IVodConfigFolder> folder = formats->GetFolders(f);
        // The format is built completely before it joins the list, because the comparison at the
        // end of the loop needs its channels and wavelengths.
        Intf<IDetectionFormat> format = list->CreateFormat(false);
        format->SetName(folder->DefaultValueByName("Name", ""));
        format->SetReadOnly(true);
        if (Intf<IVKTDetectionFormat> plate = Rtl::Supports<IVKTDetectionFormat>(format))
            plate->SetMeasuringMode(intVKTDevice::StrToMeasuringMode(folder->GetValueByName("MeasuringMode")));
        format->AssignAvailableWavelengths(Wavelengths(folder.get(), "ExcitationWavelengths"),
                                           Wavelengths(folder.get(), "EmissionWavelengths"));
        Intf<IChannelList> channels = Rtl::As<IChannelList>(format);
        if (Intf<IVodConfigFolder> logical = folder->GetFolderByName("LogicalChannels"))
            for (int c = 0; c < logical->GetFolderCount(); ++c) {
                Intf<IVodConfigFolder> chFolder = logical->GetFolders(c);
                // A channel without a name is named by its position counted from one, so the third
                // folder becomes "Channel 3".
                Intf<IChannel> channel =
                    channels->AddNewChannel(chFolder->DefaultValueByName("Name", "Channel " + std::to_string(c + 1)));
                channel->SetActive(chFolder->DefaultValueByName("Active", "0") == "1");
                if (Intf<IVKTChannel> plate = Rtl::Supports<IVKTChannel>(channel)) {
                    plate->SetQuantFactor(LenientUS(chFolder.get(), "QuantFactor", 1.0));
                    plate->SetMeltFactor(LenientUS(chFolder.get(), "MeltFactor", 1.0));
                    plate->SetIntegrationTime(LenientInt(chFolder.get(), "IntegrationTime", 0));
                    plate->SetMaxIntegrationTime(LenientInt(chFolder.get(), "MaxIntegrationTime", 0));
                }
                channel->SetEmissionWL(static_cast<std::uint32_t>(LenientInt(chFolder.get(), "EmissionWavelength", 0)));
                channel->SetExcitationWL(
                    static_cast<std::uint32_t>(LenientInt(chFolder.get(), "ExcitationWavelength", 0)));
            }
        // Set after the channels have been added, as the index refers to them.
        format->SetDefaultChannelIndex(LenientInt(folder.get(), "DefAnalysisChannel", 0));
        // Keeps repeated logins from growing the list. A format that has an equivalent is not
        // added and goes away with its last reference.
        if (!list->HasEquivalentFormat(format.get())) {
            Rtl::As<IEMList>(Intf<IDetectionFormatList>(list))->Add(Rtl::As<IEMRoot>(format).get(), true);
            added = true;
        }
    }
    return added;
}

void TVKTExpModelExtension::MergeBlockTypesFromConfig(IBlockTypeList* list) {
    Intf<IVodConfigFolder> config = GetConfiguration();
    Intf<IVodConfigFolder> blockTypes = config ? config->GetFolderByName("BlockTypes") : nullptr;
    if (!blockTypes || !list) return;
    for (int i = 0; i < blockTypes->GetFolderCount(); ++i) {
        Intf<IVodConfigFolder> folder = blockTypes->GetFolders(i);
        const std::string id = folder->GetName();
        // The configuration folder's name is the block type's id. A known id is updated in place
        // and a new one is added, while block types without a folder stay in the list untouched.
        Intf<IVKTBlockType> blockType = list->ById(id);
        if (!blockType) blockType = list->AddNewBlockType(id);
        IVodConfigFolder* f = folder.get();
        // The values are read strictly and written one by one, so an unreadable one ends the merge
        // with the preceding values already changed in memory.
        blockType->SetColCount(StrictInt(f, "ColCount"));
        blockType->SetRowCount(StrictInt(f, "RowCount"));
        blockType->SetOvershootDownDelay(StrictUS(f, "OvershootDownDelay"));
        blockType->SetOvershootUpDelay(StrictUS(f, "OvershootUpDelay"));
        blockType->SetRampRateMaxDown(StrictUS(f, "RampRateMaxDown"));
        blockType->SetRampRateMaxUp(StrictUS(f, "RampRateMaxUp"));
        const std::int32_t minimum = StrictInt(f, "ReactionVolumeMin");
        std::int32_t maximum = StrictInt(f, "ReactionVolumeMax");
        blockType->SetReactionVolumeMin(minimum);
        // Keeps minimum <= default <= maximum. The maximum is corrected first because the default
        // is measured against it: minimum 10, maximum 5 and default 30 give a maximum of 10, then
        // a default of 10, with two warnings.
        if (maximum < minimum) {
            VolumeWarning("For block type \"%s\", the ReactionVolumnMax value of %d is less than the ReactionVolumnMin "
                          "value of %d in the configuration file. Setting the ReactionVolumnMax to ReactionVolumnMin.",
                          id, maximum, minimum);
            maximum = minimum;
        }
        blockType->SetReactionVolumeMax(maximum);
        std::int32_t byDefault = StrictInt(f, "ReactionVolumeDefault");
        // At this point the maximum is at least the minimum, so one correction is enough to bring
        // the default into the range.
        if (byDefault < minimum) {
            VolumeWarning("For block type \"%s\", the ReactionVolumeDefault value of %d is less than the "
                          "ReactionVolumnMin value of %d in the configuration file. Setting the ReactionVolumeDefault "
                          "to ReactionVolumnMin.",
                          id, byDefault, minimum);
            byDefault = minimum;
        } else if (byDefault > maximum) {
            VolumeWarning("For block type \"%s\", the ReactionVolumeDefault value of %d is greater than the "
                          "ReactionVolumnMax value of %d in the configuration file. Setting the ReactionVolumeDefault "
                          "to ReactionVolumnMax.",
                          id, byDefault, maximum);
            byDefault = maximum;
        }
        blockType->SetReactionVolumeDefault(byDefault);
        blockType->SetHorVertCrosstalkCoefficient(StrictUS(f, "HorVertCrosstalkCoefficient"));
        blockType->SetDiagCrosstalkCoefficient(StrictUS(f, "DiagCrosstalkCoefficient"));
    }
}

namespace {
// Constructed when the library loads, which makes the extension class known by its own name and by
// the alias below before any of its methods run.
const Rtl::TClassRegistrar RegisterExtension(TVKTExpModelExtension::StaticClass());
const Rtl::TClassAliasRegistrar RegisterExtensionAlias(TVKTExpModelExtension::StaticClass(), "VKT_Experiment_Model");
} // namespace

} // namespace VKTModel::impVKTExpModelExtension
