/*
 * Carries an experiment kit through a whole run: it clones the kit, lets the clone make an
 * experiment, starts the run, and afterwards makes the analyses and applies a report template. The
 * work has two halves. CreateAndRunExperiment does everything up to the start, and RunFinished,
 * called by the run as its listener, does the rest. In between, the runner holds a reference to
 * itself, since the caller may let go of it. The cloned kit, the instrument and the experiment are
 * the state both halves share. Handlers must be set before the start, because the first ones are
 * called during it.
 */
#include "app/kitrunner/impExpKitRunner.h"

#include "foundation/framework/config/intConfiguration.h"
#include "app/application/impZDApplication.h"
#include "foundation/framework/logs/intNelkoLogService.h"
#include "foundation/framework/services/intService.h"
#include "instrument/impZDRun.h"
#include "model/samples/impEMExperiment.h"
#include "model/samples/impZDColorComp.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Lists.h"
#include "ui/reports/intZDReport.h"
#include "ui/shell/intZDApplication.h"

namespace BaseAppViews {

using namespace DeviceModel::intZDInstrument;
using BaseModel::IEMExperiment;
using BaseModel::IEMRoot;
using BaseModelSupport::IEMExperimentKit;
using Rtl::Intf;

namespace {

constexpr const char* Unit = "impExpKitRunner";

// The first loaded service that answers the interface, as that interface; nil when none is loaded.
template <class I>
Intf<I> ServiceOf() {
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    Intf<BaseRuntime::IServiceManager> manager = nelko ? nelko->GetServiceManager() : nullptr;
    Intf<BaseRuntime::IService> service = manager ? manager->GetService(I::IID) : nullptr;
    return service ? Rtl::Supports<I>(service) : nullptr;
}

// The application object behind the application service: its run-event hooks and dispatcher are members of the
// class, beyond the shell's interface.
TEMApplication* ApplicationObject(BaseViews::IEMApplication* application) {
    // Another implementation of the interface fails the assertion, and so does null, since the
    // cast then gives null. The result is a borrowed pointer: the caller must keep its own
    // reference to the service while using it.
    auto* object = dynamic_cast<TEMApplication*>(application);
    Rtl::Assert(object != nullptr, "The IEMApplication service is no application object.", Unit);
    return object;
}

// Borrowed as well, and valid only while the caller holds the run.
DeviceModel::impZDRun::TEMRun* RunObject(IEMRun* run) {
    auto* object = dynamic_cast<DeviceModel::impZDRun::TEMRun*>(run);
    Rtl::Assert(object != nullptr, "Experiment.Run is no instrument run.", Unit);
    return object;
}

// Two separate assertions tell an experiment without a run from one whose run is of the wrong
// kind.
Intf<IEMRun> RunOf(IEMExperiment* experiment) {
    auto source = Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<IEMExperiment>(experiment));
    Intf<BaseModel::IBaseRun> run = source ? source->GetRun() : nullptr;
    Rtl::Assert(static_cast<bool>(run), "Experiment.Run not assigned", Unit);
    Intf<IEMRun> result = Rtl::Supports<IEMRun>(run);
    Rtl::Assert(static_cast<bool>(result), "Experiment.Run does not support IEMRun", Unit);
    return result;
}

} // namespace

// The list exists from the start, so GetAnalysisErrors can be asked before a run has finished.
TEMExpKitRunner::TEMExpKitRunner() : FAnalysisErrors(std::make_unique<Rtl::TStringList>()) {}

TEMExpKitRunner::~TEMExpKitRunner() {
    // Without a clone there is nothing to undo. Errors in the steps below are swallowed, because
    // an exception leaving a destructor ends the program.
    if (!FExpKit) return;
    // The clone never reaches the store: its changes (the handler, templates applied) are forgotten.
    try {
        if (Intf<IEMRoot> root = Rtl::Supports<IEMRoot>(FExpKit); root && root->GetIsModified()) root->ClearModified();
        // The handler captures a bare pointer to this runner, so it must be gone from the clone if
        // something else keeps the clone alive.
        FExpKit->SetOnNewExperiment(nullptr);
    } catch (...) {
    }
}

// The runner owns the list, so the pointer is good only as long as the runner. The next completed
// run empties it.
Rtl::TStrings* TEMExpKitRunner::GetAnalysisErrors() { return FAnalysisErrors.get(); }

void TEMExpKitRunner::LogEvent(const std::string& description) {
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    // Without a framework or an event log the entry is dropped and the work goes on.
    if (Intf<BaseRuntime::INelkoEventLog> log = nelko ? nelko->GetEventLog() : nullptr)
        log->Add(BaseRuntime::atLog, "Macro", description, "", 0);
}

Intf<IExpKitRunnerArticle> TEMExpKitRunner::CreateExpKitArticle(const std::string& articleName) {
    auto* article = Rtl::New<TExpKitRunnerArticle>("ExpKitRunner", articleName, 0);
    // The counted reference is taken before anything else is done with the new article, so it has
    // an owner while the raw pointer is still in use.
    Intf<IExpKitRunnerArticle> result(static_cast<IExpKitRunnerArticle*>(article));
    article->SetExperiment(FExperiment.get());
    return result;
}

// ---- Making the experiment

void TEMExpKitRunner::CreateAndRunExperiment(IEMExperimentKit* aExpKit, IEMInstrument* aInstrument) {
    Rtl::Assert(aExpKit != nullptr, "aExpKit may not be nil", Unit);
    Rtl::Assert(aInstrument != nullptr, "aInstrument may not be nil", Unit);
    // Must be set before the kit makes its experiment, because HandleNewExperiment reads it from
    // inside that call.
    FInstrument = aInstrument;
    Intf<BaseRuntime::IIntfPersistent> source = Rtl::Supports<BaseRuntime::IIntfPersistent>(Intf<IEMExperimentKit>(aExpKit));
    Rtl::Assert(static_cast<bool>(source), "The experiment kit cannot be cloned.", Unit);
    // The handler set below, and templates used later, belong to this clone and not to the
    // caller's kit. After this the original serves only for the name in the error text and for
    // UpdateMacroOwner.
    FExpKit = Rtl::As<IEMExperimentKit>(source->Clone(true));
    LogEvent("Started");
    FExpKit->SetOnNewExperiment([this](IEMExperiment* experiment) { HandleNewExperiment(experiment); });
    Intf<BaseViews::IEMApplication> application = ServiceOf<BaseViews::IEMApplication>();
    Rtl::Assert(static_cast<bool>(application), "No IEMApplication service found.", Unit);
    // Held until the run has finished (RunFinished lets it go).
    HoldSelf();
    try {
        Intf<IEMExperiment> made = FExpKit->CreateExperiment();
        // Both are checked: the kit has to return an experiment and also to have called the
        // handler, which is what fills FExperiment. The rest of the runner works with the member,
        // not with the returned value.
        if (!made || !FExperiment) {
            const auto named = Rtl::Supports<BaseModel::IEMNamedObject>(Intf<IEMExperimentKit>(aExpKit));
            throw EExpKitRunner("The experiment kit \"" + (named ? named->GetName() : std::string()) +
                                    "\" made no experiment: its experiment class is not known.",
                                1000, BaseRuntime::NelkoES_Warning);
        }
        aExpKit->UpdateMacroOwner(FExperiment.get());
        // Done before the next call, because that one may start the run.
        application->InitNewPersistentObject(FExperiment.get());
        DoAfterExperimentCreated();
    } catch (...) {
        // After a failed start the reference is given back here and not left for RunFinished. This
        // may free the runner, so nothing after it may touch a member.
        ReleaseSelf();
        throw;
    }
}

void TEMExpKitRunner::HoldSelf() {
    // The flag makes a second call harmless: at most one reference to itself is held, and
    // ReleaseSelf gives back exactly that one.
    if (FHoldsSelf) return;
    _AddRef();
    FHoldsSelf = true;
}

void TEMExpKitRunner::ReleaseSelf() {
    if (!FHoldsSelf) return;
    // Cleared before the release, because _Release may destroy the object and the flag with it.
    FHoldsSelf = false;
    _Release();
}

// Called by the cloned kit from inside CreateExperiment. It is the place where FExperiment is set.
void TEMExpKitRunner::HandleNewExperiment(IEMExperiment* aExperiment) {
    Rtl::Assert(aExperiment != nullptr, "aExperiment may not be nil", Unit);
    auto source = Rtl::Supports<BaseModel::IExperimentDataSource>(Intf<IEMExperiment>(aExperiment));
    Rtl::Assert(source && source->GetRun(),
                "aExperiment.Run should not be nil. It should have been intialized by the ExpKit.", Unit);
    FExperiment = aExperiment;
    // The experiment is initialised with the instrument before the outside handler is called, so
    // the handler sees it ready for use.
    FExperiment->InitializeNew(FInstrument.get());
    if (FOnNewExperiment) FOnNewExperiment(this, FExperiment.get());
}

// ---- Preparing and starting the run

Intf<IInstrumentFinder> TEMExpKitRunner::CreateInstrumentFinder(BaseRuntime::IQblDispatcherThread*) { return nullptr; }

// Sets up the run in steps, each covered by its own try block, so that a failure undoes just the
// steps already taken, in reverse. If Execute throws, the dispatcher and persistence manager go
// first, then the finder, the run events and the listener. If the known instrument is not found,
// only the listener has to be removed. After a successful start everything but the finder stays in
// place for the run.
void TEMExpKitRunner::DoAfterExperimentCreated() {
    Intf<IEMRun> run = RunOf(FExperiment.get());
    DeviceModel::impZDRun::TEMRun* runObject = RunObject(run.get());
    // Registered before the run starts, so that even a run that ends at once is reported to this
    // runner.
    run->AddRunFinishedListener(this);
    try {
        Intf<IInstrumentManager> manager = ServiceOf<IInstrumentManager>();
        Rtl::Assert(static_cast<bool>(manager), "InstrumentManager service not found", Unit);
        Intf<IEMComputer> computer = manager->GetComputer();
        // A missing computer and an instrument it does not know both give null here and meet the
        // same assertion.
        Intf<IEMKnownInstrument> known = computer ? computer->AcquireKnownInstrument(FInstrument.get()) : nullptr;
        Rtl::Assert(static_cast<bool>(known), "Known Instrument not found.", Unit);
        Intf<BaseViews::IEMApplication> application = ServiceOf<BaseViews::IEMApplication>();
        Rtl::Assert(static_cast<bool>(application), "No IEMApplication service found.", Unit);
        TEMApplication* app = ApplicationObject(application.get());
        auto* baseRun = static_cast<BaseModel::IBaseRun*>(run.get());
        try {
            app->SetupRunEvents(baseRun);
            try {
                Intf<BaseRuntime::IQblDispatcherThread> dispatcher = app->GetDispatcher();
                run->SetRunDispatcher(dispatcher.get());
                runObject->SetRunPersistenceMgr(app->GetPersistenceMgr().get());
                runObject->SetInstrumentFinder(CreateInstrumentFinder(dispatcher.get()).get());
                try {
                    // Starts as true, so without a handler the run goes ahead; the handler can
                    // turn it off.
                    bool executeRun = true;
                    if (FOnBeforeRun) FOnBeforeRun(this, FExperiment.get(), executeRun);
                    if (executeRun) {
                        Intf<IEMInstrumentSubClass> subClass = known->GetSubClass();
                        runObject->Execute(known->GetID(), "", known->GetIOPortName(), subClass.get());
                    } else {
                        // Not started: the run stays as it was before, and this runner stays its listener, so a
                        // later start of that run still ends here.
                        run->SetRunDispatcher(nullptr);
                        runObject->SetRunPersistenceMgr(nullptr);
                        // The reference from HoldSelf is kept here too, so the runner is still
                        // alive when a later start of the run reports its end.
                        app->ResetRunEvents(baseRun);
                    }
                } catch (...) {
                    run->SetRunDispatcher(nullptr);
                    runObject->SetRunPersistenceMgr(nullptr);
                    throw;
                }
            } catch (...) {
                runObject->SetInstrumentFinder(nullptr);
                throw;
            }
            // The finder is lent for the start only. It is taken back here after a start or a
            // refusal, and in the catch above after a failure.
            runObject->SetInstrumentFinder(nullptr);
        } catch (...) {
            app->ResetRunEvents(baseRun);
            throw;
        }
    } catch (...) {
        run->RemoveRunFinishedListener(this);
        throw;
    }
}

// ---- After the run

void TEMExpKitRunner::RunFinished(IEMRun* aRun) {
    // Whatever happens below, the reference taken when the kit was started goes last (it may free the runner).
    struct TRelease {
        TEMExpKitRunner* Runner;
        // The guard is declared before the other locals, so it is destroyed after them, and it
        // also runs when a step below throws. The runner may be gone once it has run.
        ~TRelease() { Runner->ReleaseSelf(); }
    } release{this};
    Rtl::Assert(aRun != nullptr, "aRun must not be nil", Unit);
    Rtl::Assert(static_cast<bool>(FExpKit), "ExpKit must not be nil", Unit);
    // Analyses and report come first, so that the finished handler and the readers of the article
    // find them done. The steps after this do not look at the run's state: they also follow a run
    // that did not complete.
    DoAfterRunFinished(aRun);
    if (FExperiment) FExperiment->SetMacroOriginal(BaseModel::moOriginalMacro);
    if (FOnKitRunnerFinished) FOnKitRunnerFinished(this, FExperiment.get());
    Intf<BaseRuntime::INelko> nelko = BaseRuntime::Nelko();
    if (Intf<BaseRuntime::IPublisher> publisher = nelko ? nelko->GetPublisher() : nullptr) {
        Intf<IExpKitRunnerArticle> article = CreateExpKitArticle("EKRFinished");
        publisher->Publish(article.get());
    }
    LogEvent("Finished");
}

void TEMExpKitRunner::DoAfterRunFinished(IEMRun* aRun) {
    // Holds the run until the end of the method, past the removal of the listener.
    Intf<IEMRun> run(aRun);
    try {
        // Only a completed run is analysed; for the others just the listener is removed.
        if (run->GetState() == BaseModel::rsCompleted) {
            FAnalysisErrors->Clear();
            // Clears what an earlier run left behind, so CreateAnalyses cannot take an old object
            // for this run's. The compensation has to be made before the analyses, which are given
            // it, and the report template comes last.
            FColorCompObj = nullptr;
            if (FExpKit->GetColorCompType() == BaseModelSupport::cctSmart) MakeColorCompensation(run.get());
            CreateAnalyses(run.get());
            ApplyReportTemplate();
        }
    } catch (...) {
        run->RemoveRunFinishedListener(this);
        throw;
    }
    // Removed here and in the catch, so either way the run stops reporting to this runner.
    run->RemoveRunFinishedListener(this);
}

void TEMExpKitRunner::MakeColorCompensation(IEMRun* aRun) {
    Intf<BaseViews::IEMApplication> application = ServiceOf<BaseViews::IEMApplication>();
    if (!application) return;
    // The instrument the workstation works with now: the active known instrument of the computer the run's
    // instrument is attached to; the run's own instrument where that chain is broken.
    Intf<IEMInstrument> runInstrument = aRun->GetInstrument();
    Intf<IEMComputer> computer = runInstrument ? runInstrument->GetComputer() : nullptr;
    Intf<IEMKnownInstrument> active = computer ? computer->GetActiveKnownInstrument() : nullptr;
    Intf<IEMInstrument> instrument = active ? active->GetInstrument() : nullptr;
    // Falls back in two steps: the instrument of the run, and if it has none, the one the kit was
    // started with.
    if (!instrument) instrument = runInstrument ? runInstrument : FInstrument;
    std::string message;
    // The search can also fill the message, so a reason can reach the error list even when nothing
    // is found.
    Intf<BaseModel::IExternalCC> found = FExpKit->FindColorCompensation(
        FExperiment.get(), instrument ? instrument->GetId() : std::string(), application->GetPersistenceMgr().get(),
        message);
    if (found) {
        try {
            FColorCompObj = BaseModel::intZDColorComp::CreateCC(FExperiment.get(), found.get(), nullptr);
            // The run gets the same object that CreateAnalyses later hands to the kit.
            RunObject(aRun)->SetColorCompObj(FColorCompObj.get());
        } catch (const std::exception& e) {
            message = "Color compensation object could not be created: " + Rtl::ExceptionMessage(e);
            // A failure here becomes a line in the error list and does not stop RunFinished. With
            // the object null, CreateAnalyses then makes no analyses for a smart kit.
            FColorCompObj = nullptr;
        }
    }
    if (!message.empty()) FAnalysisErrors->Add(message);
}

void TEMExpKitRunner::CreateAnalyses(IEMRun* aRun) {
    doBeforeCreateAnalyses();
    try {
        const bool smart = FExpKit->GetColorCompType() == BaseModelSupport::cctSmart;
        // A smart kit needs its compensation object: without one, no analyses are made, though the
        // handlers before and after are still called. Kits of another type go ahead with a null
        // object.
        if (!smart || FColorCompObj) {
            // The experiment is taken from the run itself, not from the FExperiment member.
            Intf<IEMExperiment> experiment = Rtl::Supports<IEMExperiment>(
                Intf<Rtl::IInterface>(RunObject(aRun)->GetExperiment()));
            FExpKit->CreateAnalyses(experiment.get(), smart, FColorCompObj.get(), true, FAnalysisErrors.get(),
                                    [this](std::int32_t current, std::int32_t total) { doAnalysisStatus(current, total); });
        }
    } catch (...) {
        // Called on failure as well as on success, so whatever a handler began before the analyses
        // can be ended.
        doAfterCreateAnalyses();
        throw;
    }
    doAfterCreateAnalyses();
}

void TEMExpKitRunner::ApplyReportTemplate() {
    Intf<BaseViews::IEMReportService> service = ServiceOf<BaseViews::IEMReportService>();
    if (!service) return;
    Intf<IEMRoot> experiment = Rtl::Supports<IEMRoot>(FExperiment);
    Intf<BaseViews::IEMReport> built;
    service->GetReport(experiment.get(), built);
    // The report used from here on is the one the experiment itself holds, read after the report
    // service has been asked.
    auto aware = Rtl::Supports<BaseModel::IReportAware>(FExperiment);
    Intf<IEMRoot> report = aware ? aware->GetReport() : nullptr;
    // An experiment whose class prints nothing has no report to apply a template to.
    if (!report || !Rtl::Supports<BaseViews::IEMReport>(report)) return;
    Intf<BaseRuntime::IObjectClass> reportClass = report->GetObjectClass();
    Intf<BaseModel::IEMList> templates = Rtl::Supports<BaseModel::IEMList>(FExpKit->GetTemplates());
    // Walks from the last template to the first and stops at the first match, so the last suitable
    // one wins. With three templates, where number 2 is of another class and number 1 fits, 1 is
    // applied and 0 is not looked at. A count of 0 ends the loop at once.
    for (std::int32_t i = templates ? templates->GetCount() : 0; i-- > 0;) {
        Intf<BaseStore::IEMTemplate> candidate = Rtl::Supports<BaseStore::IEMTemplate>(templates->GetItems(i));
        Intf<IEMRoot> object = candidate ? candidate->GetTplObject() : nullptr;
        // The classes must be the very same object, so a template for a base or derived report
        // class is passed over.
        if (!object || !reportClass || object->GetObjectClass().get() != reportClass.get()) continue;
        FExpKit->ApplyTemplateTo(Rtl::Supports<BaseStore::IEMPersistent>(report).get(), candidate.get());
        break;
    }
}

// This and the two methods below let a handler be left unset.
void TEMExpKitRunner::doBeforeCreateAnalyses() {
    if (FOnBeforeCreateAnalyses) FOnBeforeCreateAnalyses(this, FExperiment.get());
}

void TEMExpKitRunner::doAfterCreateAnalyses() {
    if (FOnAfterCreateAnalyses) FOnAfterCreateAnalyses(this, FExperiment.get());
}

void TEMExpKitRunner::doAnalysisStatus(std::int32_t aCurNo, std::int32_t aMaxNo) {
    if (FOnAnalysisStatus) FOnAnalysisStatus(this, aCurNo, aMaxNo);
}

// ---- The command's entry point

Intf<IEMExperimentKitRunner> impExpKitRunner::StartExperimentKit(IEMExperimentKit* kit, IEMInstrument* instrument,
                                                                 const TExpKitRunnerHandlers& handlers) {
    // This local reference keeps the runner alive while it is being set up; the one it takes on
    // itself covers the time after the caller drops the result.
    Intf<IEMExperimentKitRunner> runner(static_cast<IEMExperimentKitRunner*>(Rtl::New<TEMExpKitRunner>()));
    runner->SetOnNewExperiment(handlers.OnNewExperiment);
    runner->SetOnBeforeRun(handlers.OnBeforeRun);
    runner->SetOnBeforeCreateAnalyses(handlers.OnBeforeCreateAnalyses);
    runner->SetOnAnalysisStatus(handlers.OnAnalysisStatus);
    runner->SetOnAfterCreateAnalyses(handlers.OnAfterCreateAnalyses);
    runner->SetOnKitRunnerFinished(handlers.OnKitRunnerFinished);
    // Comes after all the setters, because the new-experiment and before-run handlers are called
    // within it. If it throws, no runner is returned.
    runner->CreateAndRunExperiment(kit, instrument);
    return runner;
}

namespace {
// Constructing this object registers the article class during static initialisation, so no
// explicit call is needed.
const Rtl::TClassRegistrar RegisterRunnerArticle(TExpKitRunnerArticle::StaticClass());
} // namespace

} // namespace BaseAppViews
