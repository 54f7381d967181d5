// The plate family's GUI service: its registrations while the services load, and the recovery of an earlier
// run's data that the active instrument holds.

#include "ui/instrument/plate/impVKT_GUI.h"

#include "app/application/impZDApplication.h"
#include "app/basepanes/fPropEditors.h"
#include "app/mainwindow/fObjectPanes.h"
#include "foundation/base/strings/QblWin95.h"
#include "instrument/plate/VKTClock.h"
#include "instrument/plate/intVKTDevice.h"
#include "instrument/plate/intVKTExpModel.h"
#include "model/intDUDuvModelSvc.h"
#include "persistence/intZDSecurityMgr.h"
#include "persistence/uZDSystem.h"
#include "platform/core/MainLoop.h"
#include "ui/charts/intZDChart.h"
#include "ui/instrument/plate/AutoProgrammingProgressFrm.h"
#include "ui/instrument/plate/VKTReport.h"
#include "ui/instrument/plate/fVKTAbout.h"
#include "ui/instrument/fRunPane.h"
#include "ui/instrument/plate/fVKTSampleSelector.h"
#include "ui/reports/intZDReportObject.h"
#include "ui/shell/intZDGUIService.h"
#include "ui/shell/samples/uSampleEditorFactory.h"
#include "ui/shell/uPaneFactory.h"
#include "ui/viewkit/ViewKitControls.h"
#include "ui/viewkit/ViewKitDialogs.h"

#include <filesystem>

namespace VKTPanes {

using namespace DeviceModel::intZDInstrument;
using Rtl::Intf;
namespace VE = VKTModel::intVKTExpModel;
namespace VD = VKTModel::intVKTDevice;
namespace QF = BaseRuntime::QblForms;

const char* const RecoveryFailedAbortQuestion =
    "Recovery failed!\r\nNo experiment found for the instrument data. Do you want to abort the run?";
const char* const DeleteOldDataQuestion =
    "There is data on the instrument from a previous run that has|not been saved. Starting a new run will delete "
    "the data.||Do you want to delete the data and start a new run?";
const char* const CouldNotAbortText = "Could not abort the run";

namespace {

Intf<BaseRuntime::IServiceManager> Services() { return BaseRuntime::Nelko()->GetServiceManager(); }

template <class I> Intf<I> OptionalService() {
    // The result is null without a service manager or when the service found does not answer the
    // interface, so callers test it before use.
    Intf<BaseRuntime::IServiceManager> manager = Services();
    return manager ? Rtl::Supports<I>(manager->GetService(I::IID)) : nullptr;
}

std::string RunningProgramFile() {
    // The link names the running executable. The error_code overload does not throw; on failure
    // the path, and so the returned string, is empty.
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

// The two sample texts the family edits in the sample editor, with the column class of each.
void RegisterSampleTextEditors() {
    Intf<BaseModel::IPropertyTypeList> types = BaseModel::intDUDuvModelSvc::ExpModelSchema()->GetSampleProperties();
    if (!types) return;
    struct TEditor {
        const char* Name;
        UiKit::TComponentClass Column;
    };
    const TEditor editors[] = {{"Sample ID", UiKit::ComponentClass<ViewKit::TQbcDxTreeListColumn>()},
                               {"Sample Prep Notes", UiKit::ComponentClass<ViewKit::TQbcDxMemoColumn>()}};
    // A property type the schema does not know is skipped, and the other one is still registered.
    for (const TEditor& e : editors)
        if (Intf<BaseModel::IPropertyType> type = types->FindByName(e.Name))
            BaseViews::SampleEditorFactory()->RegisterPropertyType(
                type.get(), UiKit::ComponentClass<BasePanes::TPropEditorText>(), nullptr, e.Column);
}

} // namespace

void TVKT_GUIService::AfterConstruction() {
    BaseRuntime::TService::AfterConstruction();
    FVersionDescription = "VKT1 GUI service";
}

void TVKT_GUIService::DoLoaded() {
    BaseRuntime::TService::DoLoaded();
    // The earlier class is kept before it is overwritten, because DoUnloading puts it back.
    FPreviousProgressClass = VKTModel::gProgressFormClass;
    VKTModel::gProgressFormClass = &TFrmAutoProgrammingProgress::StaticClass();
    Intf<BaseViews::IEMApplication> app =
        Rtl::Supports<BaseViews::IEMApplication>(Services()->FindService(BaseViews::IEMApplication::IID));
    if (app) {
        // Name and version are filled in only where they are empty, so values set earlier win.
        if (app->GetName().empty()) app->SetName("VKT1");
        if (app->GetVersion().empty()) {
            std::string version;
            // A ProgramFile hook, when set, decides which file the version is read from; otherwise
            // it is the running executable. If no version can be read, the application's version
            // stays empty.
            const std::string program = ProgramFile ? ProgramFile() : RunningProgramFile();
            if (BaseRuntime::QblWin95::GetFileVersionData(program, "FileVersion", version)) {
                // FixupVersionString belongs to the concrete application class, so another
                // implementation of the interface gets the version string as read.
                auto* object = dynamic_cast<BaseAppViews::TEMApplication*>(app.get());
                app->SetVersion(object ? object->FixupVersionString(version) : version);
            }
        }
        if (auto* object = dynamic_cast<BaseAppViews::TEMApplication*>(app.get())) {
            object->RegisterCreateableObjectClass("VKTExperiment");
            object->RegisterCreateableObjectClass("VKTInstrument");
        }
    }
    if (Intf<BaseViews::IZD_GUIService> gui = OptionalService<BaseViews::IZD_GUIService>())
        gui->SetAboutDialogClass(&TVKTAboutDialog::StaticClass());
    BaseViews::PaneFactory().RegisterPaneClass(UiKit::ComponentClass<BasePanes::TReportPane>(), "VKTReport",
                                               "VKT Report");
}

void TVKT_GUIService::DoAllServicesLoaded() {
    BaseRuntime::TService::DoAllServicesLoaded();
    BaseViews::RegisterReport(&RegisterVKTReports);
    if (Intf<BaseViews::IZD_GUIService> gui = OptionalService<BaseViews::IZD_GUIService>())
        gui->SetOverviewPaneClassName("TVKTOverviewPane");
    // Handing over the two classes here makes the model extension the link between the plate
    // family's model and its sample panes.
    if (Intf<VE::IVKTExpModelExtension> extension = OptionalService<VE::IVKTExpModelExtension>()) {
        extension->SetSampleContainerClass(&TVKTSampleContainer::StaticClass());
        extension->SetSampleSelectorClass(&TfrmVKTSampleSelector::StaticClass());
    }
    if (Intf<IInstrumentManager> manager = InstrumentManager()) {
        // This handler is taken off again in DoUnloading. It is what installs the recovery hook,
        // while the warning hook is set directly below.
        manager->AddActiveInstChgHandler(ActiveInstChangeMethod());
        manager->SetonWarnExpRunning([this](IEMInstrument* instrument, bool& handled) {
            HandleWarnExpRunning(instrument, handled);
        });
    }
    if (Intf<BaseViews::IChartRegistry> charts = BaseViews::ChartRegistry()) charts->UnregisterPrefEditor("CurFluorChart");
    RegisterSampleTextEditors();
}

void TVKT_GUIService::DoUnloading() {
    if (Intf<IInstrumentManager> manager = InstrumentManager()) manager->RemoveActiveInstChgHandler(ActiveInstChangeMethod());
    // The earlier class is restored only while this service's own class is still installed, so one
    // set later by other code is left alone. The about dialog below follows the same rule but goes
    // back to null.
    if (VKTModel::gProgressFormClass == &TFrmAutoProgrammingProgress::StaticClass())
        VKTModel::gProgressFormClass = FPreviousProgressClass;
    if (Intf<BaseViews::IZD_GUIService> gui = OptionalService<BaseViews::IZD_GUIService>())
        if (gui->GetAboutDialogClass() == &TVKTAboutDialog::StaticClass()) gui->SetAboutDialogClass(nullptr);
    BaseRuntime::TService::DoUnloading();
}

TInstStateChangeMethod TVKT_GUIService::ActiveInstChangeMethod() {
    // Adding and removing both build the handler here, so the removal presents the same object and
    // method as the addition.
    return TInstStateChangeMethod::Bind<&TVKT_GUIService::HandleActiveInstChange>(this);
}

void TVKT_GUIService::HandleActiveInstChange(IEMInstrument*) {
    // The hook is set on the manager afresh at every change of the active instrument, whichever
    // instrument it is. This service does not set it before the first change.
    if (Intf<IInstrumentManager> manager = InstrumentManager())
        manager->SetonRecoverData([this](Rtl::IInterface* experiment, IEMKnownInstrument* known) {
            HandleRecoverData(experiment, known);
        });
}

void TVKT_GUIService::HandleWarnExpRunning(IEMInstrument* instrument, bool& handled) {
    // The warning counts as handled on every path, even for an instrument that is not a plate one
    // and when the user answers no.
    handled = true;
    Intf<VE::IVKTInstrument> plate = Rtl::Supports<VE::IVKTInstrument>(Intf<IEMInstrument>(instrument));
    if (!plate) return;
    if (plate->GetStatus() == VD::hgsRun) {
        // Any answer but Yes leaves the run going and its data on the instrument.
        if (ViewKit::CUIMessageDlg(RecoveryFailedAbortQuestion, QF::TMsgDlgType::Confirmation, QF::mbYes | QF::mbNo) !=
            QF::mrYes)
            return;
        // The loop after this call ends as soon as the status leaves hgsRun, or after AbortPolls
        // waits. The condition passed to pumpUntil is constantly false, so a wait is bounded by
        // its timeout, which is AbortPollMs put through VKTClock.
        plate->GetDevice()->AbortRun();
        // The wait serves the main loop: the instrument's state arrives through it.
        for (int poll = 0; poll < AbortPolls && plate->GetStatus() == VD::hgsRun; ++poll)
            Core::pumpUntil([] { return false; }, static_cast<std::uint32_t>(VKTModel::VKTClock::Ms(AbortPollMs)));
        // The loop can end either way, so the status is read once more. The data is deleted only
        // when the plate has left the run state; otherwise the user is told and the data stays.
        if (plate->GetStatus() == VD::hgsRun) {
            ViewKit::CUIMessageDlg(CouldNotAbortText, QF::TMsgDlgType::Error, QF::mbOK);
            return;
        }
        plate->GetDevice()->DeleteData();
        return;
    }
    // With no run in progress there is nothing to abort, and the user's consent alone decides
    // whether the data goes.
    if (ViewKit::CUIYesNo(DeleteOldDataQuestion)) plate->GetDevice()->DeleteData();
}

void TVKT_GUIService::HandleRecoverData(Rtl::IInterface* experimentObject, IEMKnownInstrument* known) {
    // Recovery needs both services and throws without them. After that it either merges a matching
    // backup into this experiment, saves it and resumes the run, or, when no backup exists, falls
    // back to the question of the running-experiment warning.
    Intf<BaseModel::IAutoBackupHandler> handler = OptionalService<BaseModel::IAutoBackupHandler>();
    if (!handler) throw Rtl::Exception("Uh, oh! No IAutoBackupHandler service found!");
    Intf<BaseViews::IEMApplication> app = OptionalService<BaseViews::IEMApplication>();
    if (!app) throw Rtl::Exception("Uh, oh! No IEMApplication service found!");
    // The application object keeps the backup on disk and what was recovered of it.
    auto* backups = dynamic_cast<BaseAppViews::TEMApplication*>(handler.get());
    // The backup calls below exist on the concrete application class, so a handler of another
    // class is treated like a missing one.
    if (!backups) throw Rtl::Exception("Uh, oh! No IAutoBackupHandler service found!");
    Intf<BaseModel::IEMExperiment> experiment = Rtl::Supports<BaseModel::IEMExperiment>(Intf<Rtl::IInterface>(experimentObject));
    Intf<BaseModel::IExperimentDataSource> data = Rtl::Supports<BaseModel::IExperimentDataSource>(experiment);
    // A null experiment carries through as a null run, which rules out both the backup check and
    // the merge below.
    Intf<BaseModel::IBaseRun> run = data ? data->GetRun() : nullptr;
    Intf<IEMInstrument> instrument = known ? known->GetInstrument() : nullptr;
    Intf<VE::IVKTInstrument> plate = Rtl::Supports<VE::IVKTInstrument>(instrument);
    // The backup is looked for only when nothing has been recovered yet, the plate is still
    // running and the experiment's own run stands in error.
    if (!backups->GetRecoveredExperiment() && plate && plate->GetStatus() == VD::hgsRun && run &&
        run->GetState() == BaseModel::rsError)
        backups->CheckForAutoBackup();
    // This is read after the check above, which may have supplied the recovered experiment.
    Intf<BaseModel::IEMExperiment> recovered = backups->GetRecoveredExperiment();
    Intf<BaseStore::IEMPersistent> mine = Rtl::Supports<BaseStore::IEMPersistent>(experiment);
    Intf<BaseStore::IEMPersistent> theirs = Rtl::Supports<BaseStore::IEMPersistent>(recovered);
    // Equal UIDs show that the backup is of this very experiment. Without that test, acquisitions
    // of another experiment could be written into this run.
    if (backups->GetRecoverBackupState() == BaseAppViews::rbRecovered && mine && theirs && run &&
        theirs->GetUID() == mine->GetUID()) {
        Intf<BaseModel::IExperimentDataSource> backupData = Rtl::Supports<BaseModel::IExperimentDataSource>(recovered);
        Intf<BaseModel::IBaseRun> backupRun = backupData ? backupData->GetRun() : nullptr;
        if (backupRun) {
            // The backup's contents are assigned into the store this run already has, so the run
            // keeps its own store object. The temperature log is treated the same way.
            Rtl::As<BaseRuntime::IIntfPersistent>(Rtl::As<BaseModel::IRunAcquisitions>(run)->GetAcquisitionStore())
                ->AssignIntf(Rtl::As<BaseRuntime::IIntfPersistent>(
                                 Rtl::As<BaseModel::IRunAcquisitions>(backupRun)->GetAcquisitionStore())
                                 .get());
            Rtl::As<BaseRuntime::IIntfPersistent>(run->GetTemperatureLog())
                ->AssignIntf(Rtl::As<BaseRuntime::IIntfPersistent>(backupRun->GetTemperatureLog()).get());
        }
        // Without a persistence manager the merged data is not saved here, but the experiment is
        // still opened and the run resumed.
        if (Intf<BaseStore::IPersistenceMgr> mgr = app->GetPersistenceMgr()) {
            Intf<BaseStore::IEMRoot> root = Rtl::As<BaseStore::IEMRoot>(experiment);
            // The experiment is marked as modified before the save, under the same reason text
            // that the save carries.
            root->Modified(root.get(), "Recovered Data", BaseStore::mtUpdate);
            Intf<BaseStore::ISecurityMgr> security = app->GetSecurityMgr();
            // Security is off only for this one save. It must come back on both paths, so the
            // catch block enables it and then passes the exception on.
            if (security) security->DisableSecurity();
            try {
                mgr->SaveObject(experiment.get(), "Recovered Data", false);
            } catch (...) {
                if (security) security->EnableSecurity();
                throw;
            }
            if (security) security->EnableSecurity();
        }
        auto* opener = dynamic_cast<BaseAppViews::TEMApplication*>(app.get());
        Intf<BaseViews::IEMObjectEditor> editor = opener ? opener->OpenObject(Rtl::As<BaseStore::IEMRoot>(experiment).get())
                                                          : nullptr;
        Intf<BaseAppViews::IEMExperimentPane> pane = Rtl::Supports<BaseAppViews::IEMExperimentPane>(editor);
        // Without an experiment pane the run cannot be resumed. The data merged and saved above
        // remains, and ResetRecovery is not reached.
        if (!pane) return;
        // The error state left by the interrupted run is set back to not started before the run
        // pane takes the run up again.
        if (run->GetState() == BaseModel::rsError)
            Rtl::As<BaseModel::IEMRunInternal>(run)->SetInitialRunState(BaseModel::rsNotStarted);
        if (auto* runPane = dynamic_cast<DevicePanes::TRunPane*>(pane->GetRunPane())) {
            // The pane is activated before it is asked to resume. The known instrument is passed
            // on so that the run continues on the one that reported the data.
            runPane->PaneActivating();
            runPane->StartRunForRecover(known);
        }
        // Clearing the recovery state comes last, since the merge above reads from the recovered
        // experiment.
        backups->ResetRecovery();
        return;
    }
    // A backup that exists but did not match suppresses the question, so the user is asked to
    // abort or delete only when there is no backup at all.
    if (!backups->AutoBackupExists() && instrument) {
        // The warning handler reports through this flag, but nobody here needs the answer.
        bool ignored = false;
        HandleWarnExpRunning(instrument.get(), ignored);
    }
}

namespace {
// These constants matter for what their constructors do: they register the service class, also
// under the name "VKT1_GUI", during static initialisation.
const Rtl::TClassRegistrar RegisterGUIService(TVKT_GUIService::StaticClass());
const Rtl::TClassAliasRegistrar RegisterGUIServiceAlias(TVKT_GUIService::StaticClass(), "VKT1_GUI");
} // namespace

} // namespace VKTPanes
