// The plate family's experiment pane: a new experiment is set up for the active instrument once it is online.

#include "ui/instrument/plate/fVKTExperimentPane.h"

#include "instrument/intZDInstrument.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/samples/impEMExperiment.h"
#include "persistence/intZDPersistence.h"
#include "ui/instrument/plate/fVKTRunPane.h"
#include "ui/shell/uPaneFactory.h"

namespace VKTPanes {

using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;

void TVKTExperimentPane::DoInitializeNewExperiment() {
    BasePanes::TATExperimentPane::DoInitializeNewExperiment();
    Intf<IInstrumentManager> manager = InstrumentManager();
    Intf<IEMComputer> computer = manager ? manager->GetComputer() : nullptr;
    Intf<IEMKnownInstrument> known = computer ? computer->GetActiveKnownInstrument() : nullptr;
    if (!known)
        throw ERun("Please activate an instrument before setting up a new run.", 8085, BaseRuntime::NelkoES_Warning);
    Intf<BaseModel::IEMExperiment> experiment = Rtl::Supports<BaseModel::IEMExperiment>(GetEMRoot());
    Intf<BaseStore::IPersistenceCapable> stored = Rtl::Supports<BaseStore::IPersistenceCapable>(experiment);
    if (!experiment || !stored || !stored->GetIsManaged()) return;
    // The instrument of the active entry, fetched through the experiment's store when the entry holds none yet.
    Intf<IEMInstrument> instrument = known->GetInstrument();
    if (!instrument) {
        Intf<BaseStore::IPersistenceMgr> mgr = stored->GetPersistenceMgr();
        instrument = mgr ? manager->QueryForInstrument(mgr.get(), known->GetID()) : nullptr;
        if (!instrument)
            throw EInstrumentNotFound(BaseRuntime::NelkoFmt, "Unable to acquire an instrument with ID = \"%s\"!",
                                      {known->GetID()}, 9093, BaseRuntime::NelkoES_Warning);
        known->SetInstrument(instrument.get());
    }
    Intf<VKTModel::intVKTExpModel::IVKTInstrument> plate = Rtl::As<VKTModel::intVKTExpModel::IVKTInstrument>(instrument);
    // The plate device passes from connecting to connected without showing the online state in between, so
    // an instrument still connecting is waited for too.
    plate->WaitForState({isConnecting, isOnline}, isConnected, VKTModel::VKTClock::Ms(OnlineWaitMs));
    experiment->InitializeNew(instrument.get());
}

BaseAppViews::IEMRunPane* TVKTExperimentPane::GetRunPane() {
    if (FRunPane) return FRunPane;
    Intf<BaseModel::IExperimentDataSource> data = GetExpData();
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    if (!run) return nullptr;
    FRunPane = Rtl::New<TVKTRunPane>(this);
    FRunPane->SetParent(pnlBody);
    FRunPane->UiKit::TControl::SetAlign(UiKit::alClient);
    FRunPane->SetViApplication(GetViApplication().get());
    FRunPane->SetEMRoot(Rtl::As<BaseStore::IEMRoot>(run).get());
    FRunPane->SetTemplateObject(Rtl::As<BaseStore::IEMRoot>(run->GetProtocol()->GetPrograms()).get());
    FRunPane->Initialize();
    FRunPane->AfterInsertIntoFrame(nullptr);
    return FRunPane;
}

void TVKTExperimentPane::EMRootChanging(BaseStore::IEMRoot* newObject) {
    BasePanes::TATExperimentPane::EMRootChanging(newObject);
    if (FRunPane) {
        TVKTRunPane* old = FRunPane;
        FRunPane = nullptr;
        old->Free();
    }
}

namespace {
const Rtl::TClassRegistrar RegisterVKTExperimentPane(TVKTExperimentPane::StaticClass());
// The key stays listed when the package goes; only the class is dropped, so nobody makes a pane of it then.
const BaseViews::TPaneClassRegistrar VKTExperimentPaneFactoryEntry(UiKit::ComponentClass<TVKTExperimentPane>(),
                                                                   "VKTExperiment", "VKT Experiment");
} // namespace

} // namespace VKTPanes
