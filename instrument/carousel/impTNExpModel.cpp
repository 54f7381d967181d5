#include "instrument/carousel/impTNExpModel.h"

#include "instrument/carousel/impTNCommandBuilder.h"
#include "instrument/carousel/impTNSubClasses.h"
#include "foundation/framework/config/intConfiguration.h"
#include "foundation/framework/system/intSchema.h"
#include "model/intDUDuvModelSvc.h"

#include <mutex>

namespace TNModel {

using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;

namespace {
std::mutex DefaultLock;
Intf<ITNInstrumentSubClass>& DefaultCell() {
    static Intf<ITNInstrumentSubClass> cell;
    return cell;
}
} // namespace

Intf<ITNInstrumentSubClass> TNDefaultSubClass() {
    std::lock_guard<std::mutex> lock(DefaultLock);
    return DefaultCell();
}

void TTNExpModelExtension::AfterConstruction() {
    TExpModelExtension::AfterConstruction();
    FVersionDescription = "TNS4 Experiment Model";
}

bool TTNExpModelExtension::GetCarouselIdRequired() {
    Intf<BaseRuntime::IVodConfigFolder> config = GetConfiguration();
    Intf<BaseRuntime::IVodConfigFolder> run = config ? config->GetFolderByName("Run") : nullptr;
    if (!run) return false;
    return run->DefaultValueByName("CarouselIdRequired", "1") == "1";
}

std::string TTNExpModelExtension::LookupCmdComment(std::int32_t aCommand, TProcType aProcType) {
    TTNCmdCommentGenerator generator;
    return generator.GenerateComment(aCommand, aProcType);
}

Intf<BaseRuntime::IObjectClass> TTNExpModelExtension::GetExperimentObjectClass() {
    return BaseRuntime::Schema()->FindObjectClass("TNExperiment");
}
Intf<BaseRuntime::IObjectClass> TTNExpModelExtension::GetInstrumentObjectClass() {
    return BaseRuntime::Schema()->FindObjectClass("TNInstrument");
}
Intf<BaseRuntime::IObjectClass> TTNExpModelExtension::GetSampleObjectClass() {
    return BaseRuntime::Schema()->FindObjectClass("TNSample");
}

void TTNExpModelExtension::DoLoaded() {
    TExpModelExtension::DoLoaded();
    if (!InstrumentServiceIsLoaded()) return;
    Intf<IInstrumentManager> manager = InstrumentManager();
    Intf<IEMInstrumentDetector> detector = Rtl::Supports<IEMInstrumentDetector>(
        BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(&TTNInstrumentDetector::StaticClass(), nullptr,
                                                             "Thermion Instrument Detector"));
    detector->SetPriority(0);
    manager->AddDetector(detector.get());
    struct TRow {
        const char* Name;
        Rtl::TClass Class;
        std::int32_t Minor;
        std::int32_t Channels;
    };
    const TRow rows[] = {{"TN 1.1", &TTN11InstrumentSubClass::StaticClass(), 1, 3},
                         {"TN 1.2", &TTNInstrumentSubClass::StaticClass(), 2, 3},
                         {"TN 1.3", &TTN13InstrumentSubClass::StaticClass(), 3, 6},
                         {"TN PT2", &TTN13InstrumentSubClass::StaticClass(), 3, 6},
                         {"TN 1.3 0S", &TTN130SeriesInstrSubClass::StaticClass(), 3, 6}};
    Intf<ITNInstrumentSubClass> last;
    for (const TRow& row : rows) {
        Intf<BaseModel::IEMRoot> object = BaseModel::intDUDuvModelSvc::ExpModel()->CreateObject(row.Class, nullptr, row.Name);
        Intf<IEMInstrumentSubClass> sub = Rtl::As<IEMInstrumentSubClass>(object);
        sub->SetMajorVersion(1);
        sub->SetMinorVersion(row.Minor);
        sub->SetChannels(row.Channels);
        if (std::string(row.Name) == "TN 1.1") Rtl::As<ITNInstrumentSubClass>(sub)->SetHasLidLock(false);
        manager->GetInstrumentSubClasses()->Add(object.get(), true);
        last = Rtl::As<ITNInstrumentSubClass>(sub);
    }
    {
        std::lock_guard<std::mutex> lock(DefaultLock);
        DefaultCell() = last;
    }
    if (!manager->GetUserIsProvidingInstrSubClass())
        manager->SetDefInstrumentSubClass(Rtl::As<IEMInstrumentSubClass>(last).get());
}

void TTNExpModelExtension::DoUnloading() {
    TExpModelExtension::DoUnloading();
    std::lock_guard<std::mutex> lock(DefaultLock);
    DefaultCell() = nullptr;
}

namespace {
const Rtl::TClassRegistrar RegisterExtension(TTNExpModelExtension::StaticClass());
const Rtl::TClassAliasRegistrar RegisterExtensionAlias(TTNExpModelExtension::StaticClass(), "TNS4_Experiment_Model");
} // namespace

} // namespace TNModel
