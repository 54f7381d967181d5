/*
 * Plugs the plate family into the carousel conversion: the inherited ConvertExperiment does the
 * work, and the overrides here supply the plate details it needs. Two paths lead to it. The
 * navigator tool converts the node's object and hands the result to the application, while the
 * registered converter looks the service up in the service manager and needs no application
 * object. FApplication is fetched lazily by NeedServices, so the methods that depend on it call
 * NeedServices first. Loading the service registers the converter and unloading removes it again.
 */
#include "model/conversion/family/impVKTTNconversion.h"

#include "foundation/framework/system/uNelkoSystem.h"
#include "foundation/util/system/tcGUI.h"
#include "instrument/plate/intVKTExpModel.h"
#include "instrument/intZDInstrument.h"
#include "model/intRun.h"
#include "model/uZDutils.h"
#include "platform/sys/BuildInfo.h"

using namespace BaseRuntime;
using namespace BaseModel;
using Rtl::Intf;

namespace FamilyConversion {

namespace {

// Null while the Nelko system is not installed, so callers test the manager before asking it for a
// service.
Intf<IServiceManager> Services() {
    return NelkoInstalled() ? Nelko()->GetServiceManager() : nullptr;
}

// Each step passes a null on, so an experiment without data source, run, protocol or programs
// gives null. The base list is handed out through programs even when it is no plate list and the
// result is null; FixupDetectionFormat uses just that part.
Intf<VKTModel::intVKTExpModel::IVKTRunProgramList> PlateProgramsOf(IEMExperiment* experiment,
                                                                   Intf<IBaseRunProgramList>& programs) {
    Intf<IExperimentDataSource> data = Rtl::Supports<IExperimentDataSource>(Intf<IEMExperiment>(experiment));
    Intf<IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IBaseRunProtocol> protocol = run ? run->GetProtocol() : nullptr;
    programs = protocol ? protocol->GetPrograms() : nullptr;
    return programs ? Rtl::Supports<VKTModel::intVKTExpModel::IVKTRunProgramList>(programs) : nullptr;
}

} // namespace

std::string TVKTTNconversionService::GetTargetSWVersion() {
    NeedServices();
    if (FApplication) return FApplication->GetNameAndVersion();
    return Sys::ProductName() + " " + Sys::BuildVersion();
}

Intf<BaseStore::IExpModelExtension> TVKTTNconversionService::GetTargetModelExtension() {
    Intf<IServiceManager> manager = Services();
    Intf<IService> service = manager ? manager->GetService(VKTModel::intVKTExpModel::IVKTExpModelExtension::IID) : nullptr;
    return service ? Rtl::Supports<BaseStore::IExpModelExtension>(service) : nullptr;
}

// The lookup is repeated on each call while FApplication is null, so an application loaded after
// this service is still found. Once found it is kept.
void TVKTTNconversionService::NeedServices() {
    TTNConversionService::NeedServices();
    if (!FApplication)
        if (Intf<IServiceManager> manager = Services())
            if (Intf<IService> service = manager->GetService(BaseViews::IEMApplication::IID))
                FApplication = Rtl::Supports<BaseViews::IEMApplication>(service);
}

// The format is read after the base's step, so the mode is set on the one the list then holds. A
// format that is not a plate format is left alone.
void TVKTTNconversionService::FixupDetectionFormat(IEMExperiment* experiment) {
    TTNConversionService::FixupDetectionFormat(experiment);
    Intf<IBaseRunProgramList> programs;
    PlateProgramsOf(experiment, programs);
    Intf<IDetectionFormat> format = programs ? programs->GetDetectionFormat() : nullptr;
    if (auto plate = format ? Rtl::Supports<VKTModel::intVKTExpModel::IVKTDetectionFormat>(format) : nullptr)
        plate->SetMeasuringMode(VKTModel::intVKTDevice::hmmAutomatic);
}

void TVKTTNconversionService::PrepareTarget(IEMExperiment* experiment) {
    using namespace VKTModel::intVKTExpModel;
    Intf<IBaseRunProgramList> programs;
    Intf<IVKTRunProgramList> plate = PlateProgramsOf(experiment, programs);
    if (!plate) return;
    // The experiment's own model extension comes first; FTargetModelExtension is the fallback.
    // With neither, or without a block type list, the method returns and the plate list stays as
    // it was.
    Intf<IExpModelExtension> extension = Rtl::As<IEMRoot>(Intf<IEMExperiment>(experiment))->GetModelExtension();
    Intf<IVKTExpModelExtension> vkt = extension ? Rtl::Supports<IVKTExpModelExtension>(extension) : nullptr;
    if (!vkt) vkt = FTargetModelExtension ? Rtl::Supports<IVKTExpModelExtension>(FTargetModelExtension) : nullptr;
    Intf<IBlockTypeContainer> container = vkt ? vkt->GetBlockTypeContainer() : nullptr;
    Intf<IBlockTypeList> types = container ? container->GetBlockTypes() : nullptr;
    if (!types) return;
    // Looking up by id before adding keeps repeated conversions from piling up "TNS4" entries. An
    // entry already there is used with whatever size it has.
    Intf<IVKTBlockType> blockType = types->ById("TNS4");
    if (!blockType) {
        blockType = types->AddNewBlockType("TNS4");
        blockType->SetId("TNS4");
        blockType->SetColCount(8);
        blockType->SetRowCount(4);
    }
    // The content goes into the block type object the program list already owns; the list is not
    // pointed at the shared entry.
    if (Intf<IVKTBlockType> own = plate->GetBlockType())
        Rtl::As<IIntfPersistent>(own)->AssignIntf(Rtl::As<IIntfPersistent>(blockType).get());
}

bool TVKTTNconversionService::AppliesTo(BaseViews::IEMTreeNode* node) {
    return node && node->GetObjClassName() == "TNExperiment";
}

// NeedServices has to run first: it fetches the application and the model extensions that the
// second test asks about.
bool TVKTTNconversionService::GetEnabled() {
    NeedServices();
    return FApplication && GetHaveModelExtensions();
}

void TVKTTNconversionService::Execute(BaseViews::IEMTreeNode* node) {
    Intf<ISaveCursor> cursor = uZDutils::ChangeCursor(tcGUI::crHourGlass);
    NeedServices();
    // Tested before the conversion, so no experiment is converted that nothing could open.
    if (!FApplication)
        throw EEMException("The carousel experiment cannot be converted here: no application is loaded to open the "
                           "new experiment.",
                           1000, NelkoES_Warning);
    Intf<Rtl::IInterface> object = node ? node->GetTargetObj() : nullptr;
    Intf<TNModel::ITNExperiment> old = Rtl::As<TNModel::ITNExperiment>(object);
    Intf<IEMExperiment> converted = ConvertExperiment(old.get());
    FApplication->OpenObject(static_cast<Rtl::IInterface*>(converted.get()));
}

Intf<BaseViews::IZDNavTool> TVKTTNconversionService::GetItem(std::int32_t) {
    return Intf<BaseViews::IZDNavTool>(static_cast<BaseViews::IZDNavTool*>(this));
}

Intf<BaseViews::IZDNavToolList> TVKTTNconversionService::GetTools() {
    return Intf<BaseViews::IZDNavToolList>(static_cast<BaseViews::IZDNavToolList*>(this));
}

// The conversion manager refuses a second converter for the same pair, so each load has to be
// matched by DoUnloading.
void TVKTTNconversionService::DoLoaded() {
    TTNConversionService::DoLoaded();
    ConversionManager()->RegisterConverter("TNExperiment", "VKTExperiment", &TVKTTNObjectConveter::StaticClass());
}

void TVKTTNconversionService::DoUnloading() {
    TTNConversionService::DoUnloading();
    ConversionManager()->UnregisterConverter("TNExperiment", "VKTExperiment");
}

// A null source fails with 1226 just like an object of another family. The target is assigned
// last, so a failed conversion leaves the caller's pointer unchanged.
void TVKTTNObjectConveter::Convert(Rtl::IInterface* source, const std::string&, Intf<Rtl::IInterface>& target) {
    Intf<ISaveCursor> cursor = uZDutils::ChangeCursor(tcGUI::crHourGlass);
    Intf<TNModel::ITNExperiment> old = source ? Rtl::Supports<TNModel::ITNExperiment>(Intf<Rtl::IInterface>(source)) : nullptr;
    if (!old) throw EEMException("Object to convert is not a TNS4 experiment.", 1226, NelkoES_Warning);
    Intf<IServiceManager> manager = Services();
    Intf<IService> service = manager ? manager->GetService(TNModel::ITNconversionService::IID) : nullptr;
    Intf<TNModel::ITNconversionService> conversion = Rtl::As<TNModel::ITNconversionService>(service);
    target = Rtl::Intf<Rtl::IInterface>(conversion->ConvertExperiment(old.get()).get());
}

namespace {
const Rtl::TClassRegistrar RegisterService(TVKTTNconversionService::StaticClass());
const Rtl::TClassAliasRegistrar RegisterServiceAlias(TVKTTNconversionService::StaticClass(), "VKT_TN_CONVERT");
const Rtl::TClassRegistrar RegisterConverter(TVKTTNObjectConveter::StaticClass());
} // namespace

} // namespace FamilyConversion
